/*
 * Replaces a file with a newly written package without losing the old file when the swap fails.
 * The package writer fills a temporary sibling. An existing target is renamed to a backup sibling,
 * and then the temporary file is renamed into place. On success the backup is removed. When the
 * final rename fails, the backup is renamed back, and the temporary file is removed on every
 * failing path. Renames go through the given FileCalls, so a caller can supply its own rename.
 */
#include "documents/replace_existing_zip.h"

#include <sys/stat.h>

#include <cerrno>

#include "util/crypto/uuid.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::documents {

namespace {

// Both helper files sit in the target's own folder, so each rename stays within one directory, and
// the UUID keeps concurrent calls from sharing a name.
std::filesystem::path sibling(const std::filesystem::path& target, std::string_view prefix) {
    return target.parent_path() / (std::string(prefix) + crypto::new_uuid_v4() + ".tmp");
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

Result<void> replace_existing_zip(const std::filesystem::path& target, const PackageWriter& write_package,
                                  const fs::FileCalls& calls) {
    // The system would end the name at a NUL and replace another file: refused as the final
    // rename would refuse it, before anything is written.
    if (auto usable = fs::check_path_text(target.native()); !usable)
        return fail("Could not save the ZIP: " + usable.error());
    std::filesystem::path temp = sibling(target, ".kelvaro-export-");
    if (auto written = write_package(temp); !written) {
        remove_quietly(temp);
        return written;
    }
    std::filesystem::path backup = sibling(target, ".kelvaro-backup-");
    struct stat info {};
    bool backed_up = false;
    // lstat does not follow a link, so a target that is a dangling symbolic link still counts as
    // existing and is moved aside; any lstat failure is treated as no existing file, leaving
    // nothing to back up.
    if (::lstat(target.c_str(), &info) == 0) {
        if (calls.rename(target.c_str(), backup.c_str()) != 0) {
            int error = errno;
            remove_quietly(temp);
            return fail("Could not prepare the existing ZIP for replacement: " + os_error_text(error));
        }
        backed_up = true;
    }
    if (calls.rename(temp.c_str(), target.c_str()) == 0) {
        if (backed_up) remove_quietly(backup);
        return {};
    }
    // errno is read before the restoring rename or the removal can overwrite it.
    int error = errno;
    std::string text = "Could not save the ZIP: " + os_error_text(error);
    // When the backup cannot be renamed back, it is left where it is and its path goes into the
    // failure text so the user can recover the old file.
    if (backed_up && calls.rename(backup.c_str(), target.c_str()) != 0) {
        int restore_error = errno;
        remove_quietly(temp);
        return fail(text + ". The previous file is at " + backup.string() + " (restore failed: " +
                    os_error_text(restore_error) + ").");
    }
    remove_quietly(temp);
    return fail(text);
}

}  // namespace kelvaro::documents
