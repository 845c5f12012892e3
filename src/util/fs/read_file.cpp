#include "util/fs/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads until end of file or until more than `limit` bytes are held (then `over` is set).
Result<std::string> read_up_to(const std::filesystem::path& path, std::size_t limit, bool& over) {
    over = false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(os_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
    if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
        over = true;
        return std::string();
    }
    std::string bytes;
    if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            over = true;
            return std::string();
        }
    }
    return bytes;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path) {
    bool over = false;
    return read_up_to(path, std::numeric_limits<std::size_t>::max(), over);
}

Result<std::optional<std::string>> read_file_within(const std::filesystem::path& path, std::size_t max_bytes) {
    bool over = false;
    auto bytes = TRY(read_up_to(path, max_bytes, over));
    if (over) return std::optional<std::string>();
    return std::optional<std::string>(std::move(bytes));
}

}  // namespace kelvaro::fs
