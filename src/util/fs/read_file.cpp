/*
 * Reads whole files through one routine, read_up_to, which opens through the fault seam, refuses
 * folders, sizes a buffer from fstat, and reads until end of file or past a limit. read_file_bytes
 * calls it with no limit and returns the raw errno; read_whole_file turns that errno into the
 * system's message; read_file_within adds a limit and answers none when it is crossed.
 */
#include "util/fs/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "util/fs/fd.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// Reads until end of file or until more than `limit` bytes are held (then `over` is set and the
// bytes are dropped).
FileBytes read_up_to(const std::filesystem::path& path, std::size_t limit, const FileCalls& calls, bool& over) {
    over = false;
    if (!check_path_text(path.native())) return {EINVAL, {}};
    Fd fd(calls.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (fd.get() < 0) return {errno, {}};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return {errno, {}};
    if (S_ISDIR(info.st_mode)) return {EISDIR, {}};
    // Only a regular file's size is trusted; pipes and special files count as 0, so their buffer
    // starts at one byte and grows.
    std::size_t expected = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    if (expected > limit) {
        over = true;
        return {};
    }
    // Room for one byte more than needed: the end (or a byte over the limit) shows without a
    // second pass.
    const std::size_t most = limit == kNoLimit ? kNoLimit : limit + 1;
    std::string bytes(expected == kNoLimit ? expected : expected + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // Doubles the buffer but never past `most`: with a 100-byte limit and a 1-byte start
            // it goes 1, 2, 4, 8, 16, 32, 64, then 101, and the used > limit check stops reading
            // at 101 bytes.
            std::size_t grown = bytes.size() > most / 2 ? most : bytes.size() * 2;
            bytes.resize(grown);
        }
        ssize_t got = calls.read(fd.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {errno, {}};
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        // Also catches a file that grew past the limit after fstat reported a smaller size.
        if (used > limit) {
            over = true;
            return {};
        }
    }
    bytes.resize(used);
    return {0, std::move(bytes)};
}

}  // namespace

FileBytes read_file_bytes(const std::filesystem::path& path, const FileCalls& calls) {
    bool over = false;
    return read_up_to(path, kNoLimit, calls, over);
}

Result<std::string> read_whole_file(const std::filesystem::path& path, const FileCalls& calls) {
    auto file = read_file_bytes(path, calls);
    if (file.error != 0) return fail(os_error_text(file.error));
    return std::move(file.bytes);
}

Result<std::optional<std::string>> read_file_within(const std::filesystem::path& path, std::size_t max_bytes,
                                                    const FileCalls& calls) {
    bool over = false;
    auto file = read_up_to(path, max_bytes, calls, over);
    if (file.error != 0) return fail(os_error_text(file.error));
    if (over) return std::optional<std::string>();
    return std::optional<std::string>(std::move(file.bytes));
}

}  // namespace kelvaro::fs
