#include "util/fs/atomic_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/fs/fd.h"
#include "util/fs/flush_folder.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

WriteFailure failure(WriteStep step, int error) { return WriteFailure{step, os_error_text(error)}; }

bool present(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kRandomLength = 6;

// "<target>.XXXXXX.tmp" with six random letters or digits.
std::string temp_name(const std::filesystem::path& target) {
    unsigned char random[kRandomLength] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Never short for six bytes once the pool is ready; the exclusive create still guards.
        auto clock = static_cast<unsigned long>(::clock());
        for (auto& byte : random) byte = static_cast<unsigned char>(clock >>= 3);
    }
    std::string name = target.string() + ".";
    for (unsigned char byte : random) name += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return name + std::string(kTempSuffix);
}

// Whether `entry` is a name temp_name gives a sibling of the file named `name`.
bool is_temp_name_of(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 1 + kRandomLength + kTempSuffix.size()) return false;
    if (!entry.starts_with(name) || entry[name.size()] != '.' || !entry.ends_with(kTempSuffix)) return false;
    for (char c : entry.substr(name.size() + 1, kRandomLength))
        if (std::string_view(kAlphabet).find(c) == std::string_view::npos) return false;
    return true;
}

// Removes the temporary siblings of `target`, which the caller's lock makes orphans: each is a
// whole copy of the file that a killed write left, and nothing else would ever remove it. Only
// regular files of the target's own pattern in its own folder go; one that cannot be removed
// stays for the next write.
void remove_orphaned_temporaries(const std::filesystem::path& target, const FileCalls& calls) {
    const std::filesystem::path folder = target.parent_path();
    const std::string name = target.filename().string();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!listing) return;
    std::vector<std::string> orphans;
    while (const dirent* entry = ::readdir(listing.get())) {
        struct stat info {};
        if (!is_temp_name_of(entry->d_name, name)) continue;
        if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode)) orphans.emplace_back(entry->d_name);
    }
    for (const auto& orphan : orphans) calls.unlink((folder / orphan).c_str());
}

// Creates the temporary sibling exclusively: a name some other writer holds is never opened.
Fd create_temp(const std::filesystem::path& target, mode_t mode, const FileCalls& calls, std::string& temp) {
    for (int attempt = 0;; ++attempt) {
        temp = temp_name(target);
        Fd fd(calls.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.valid() || errno != EEXIST || attempt == 100) return fd;
    }
}

}  // namespace

std::optional<WriteFailure> replace_file_with(const std::filesystem::path& target, const ContentWriter& write_content,
                                              const ReplaceOptions& options, const FileCalls& calls) {
    // A NUL would end the name at the system, and the write would land in another file.
    if (!check_path_text(target.native())) return failure(WriteStep::create, EINVAL);
    // A folder in the target's place fails as the rename over it would, before anything is made
    // (a target named with a trailing separator would otherwise get its temporary file inside).
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return failure(WriteStep::rename, EISDIR);
    if (options.held) remove_orphaned_temporaries(target, calls);
    std::string temp;
    Fd fd = create_temp(target, options.mode, calls, temp);
    if (!fd.valid()) return failure(WriteStep::create, errno);

    auto give_up = [&](WriteStep step, int error) {
        fd.close();
        calls.unlink(temp.c_str());
        return failure(step, error);
    };

    if (int error = write_content(fd.get(), calls); error != 0) return give_up(WriteStep::write, error);
    // The data must be on disk before the rename makes it the file: otherwise a crash right after
    // the rename could leave the target's name on an empty or partial file.
    if (calls.fsync(fd.get()) != 0) return give_up(WriteStep::flush, errno);
    if (fd.close() != 0) return give_up(WriteStep::flush, errno);

    const std::filesystem::path folder = target.parent_path();
    if (options.backup && present(target)) {
        // Only while the target holds the newest version may an older backup go; a missing
        // target means the backup is the newest version there is, and it stays until the new
        // file is in place.
        if (present(*options.backup) && calls.unlink(options.backup->c_str()) != 0)
            return give_up(WriteStep::clear_backup, errno);
        if (calls.rename(target.c_str(), options.backup->c_str()) != 0) return give_up(WriteStep::keep_backup, errno);
    }
    if (calls.rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        if (options.backup && !present(target) && present(*options.backup)) {
            calls.rename(options.backup->c_str(), target.c_str());
            flush_folder(folder, calls);
        }
        return give_up(WriteStep::rename, error);
    }
    // The rename itself lives in the folder: flush it so the new name survives a crash.
    int flushed = flush_folder(folder, calls);
    if (options.backup && flushed == 0) calls.unlink(options.backup->c_str());
    if (flushed != 0) return failure(WriteStep::flush_folder, flushed);
    return std::nullopt;
}

std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const ReplaceOptions& options, const FileCalls& calls) {
    return replace_file_with(
        target, [&](int fd, const FileCalls& with) { return write_all(fd, bytes.data(), bytes.size(), with); }, options,
        calls);
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileCalls& calls) {
    if (auto failed = replace_file(target, bytes, {}, calls)) return fail(std::move(failed->text));
    return {};
}

Result<void> copy_file_atomically(const std::filesystem::path& target, const std::filesystem::path& source,
                                  const FileCalls& calls) {
    TRY(check_path_text(source.native()));
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return fail(os_error_text(errno));
    auto failed = replace_file_with(
        target,
        [&](int fd, const FileCalls& with) {
            char buffer[1 << 16];
            for (;;) {
                ssize_t got = with.read(in.get(), buffer, sizeof buffer);
                if (got < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                if (got == 0) return 0;
                if (int error = write_all(fd, buffer, static_cast<std::size_t>(got), with); error != 0) return error;
            }
        },
        {}, calls);
    if (failed) return fail(std::move(failed->text));
    return {};
}

}  // namespace kelvaro::fs
