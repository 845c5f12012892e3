/*
 * Recursively copies a prepared draft folder using raw directory reads, refusing links, special
 * files and CapCut's shared meta file, and never overwriting anything.
 */
#include "capcut/project/project_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "util/fs/copy_bytes.h"
#include "util/os_error.h"

namespace kelvaro::capcut {

namespace {

// Closes the listing on every return path, including failures deep in the recursion.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

Result<void> copy_project_tree(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::unique_ptr<DIR, DirCloser> listing(opendir(source.c_str()));
    if (!listing) return fail(os_error_text(errno));
    for (;;) {
        // Reset so that a null readdir can be told apart as end of listing or error.
        errno = 0;
        dirent* entry = readdir(listing.get());
        if (!entry) {
            if (errno != 0) return fail(os_error_text(errno));
            return {};
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        auto from = source / entry->d_name;
        auto to = target / entry->d_name;
        struct stat info {};
        if (lstat(from.c_str(), &info) != 0) return fail(os_error_text(errno));
        if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) return fail(kProjectLinksText);
        // Tested after the type check, so a link with this name reports the links refusal.
        if (std::strcmp(entry->d_name, kSharedMetaFileName) == 0) return fail(kSharedMetadataText);
        if (S_ISDIR(info.st_mode)) {
            // Fails when the folder exists, so nothing is merged into existing content.
            if (mkdir(to.c_str(), 0755) != 0) return fail(os_error_text(errno));
            TRY(copy_project_tree(from, to));
        } else {
            TRY(fs::copy_file_bytes(from, to, fs::CopyMode::create_new, /*follow_links=*/false));
        }
    }
}

}  // namespace kelvaro::capcut
