/*
 * Crash-safe file replacement: content goes into a uniquely named temporary sibling, is flushed to
 * disk, renamed over the target, and then the parent folder is flushed, so a reader sees the old
 * file or the whole new one. The content comes from a callback, either a byte buffer or a streamed
 * copy of another file.
 */
#include "production/work/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "util/os_error.h"

namespace kelvaro::production_work {

namespace {

// Owns one descriptor and closes it when destroyed; close() sets it to -1 so the destructor does
// not close it a second time.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Loops because write may accept fewer bytes than asked; an interrupted call is retried, and any
// other failure ends with the system's text.
Result<void> write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

// fill writes the content into the temporary file's descriptor.
Result<void> replace(const std::filesystem::path& target, const std::function<Result<void>(int)>& fill) {
    // A folder in the target's place fails as writing into it would, before anything is made.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    std::string temp = target.string() + ".XXXXXX.tmp";
    // mkostemps fills the six X's and keeps the 4-character ".tmp" suffix, so "cover.png" gets a
    // sibling such as "cover.png.Ab12Cd.tmp"; being a sibling, it lies on the target's file
    // system, which rename needs.
    Fd fd(::mkostemps(temp.data(), 4, O_CLOEXEC));
    if (fd.get() < 0) return fail(os_error_text(errno));
    ::fchmod(fd.get(), 0644);  // mkstemp makes 0600; the cached file is an ordinary one

    // Every failure before the rename ends here: the descriptor is closed if still open and the
    // temporary file removed.
    auto give_up = [&](Error error) -> Result<void> {
        if (fd.get() >= 0) fd.close();
        ::unlink(temp.c_str());
        return error;
    };
    if (auto filled = fill(fd.get()); !filled) return give_up(std::move(filled).take_error());
    // On disk before the rename gives it the target's name: else a crash could leave the name
    // on an empty or partial file.
    if (::fsync(fd.get()) != 0) return give_up(fail(os_error_text(errno)));
    if (fd.close() != 0) return give_up(fail(os_error_text(errno)));
    if (::rename(temp.c_str(), target.c_str()) != 0) return give_up(fail(os_error_text(errno)));

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Flushing the folder makes the rename itself durable; a failure here comes after the target
    // already holds the new content, so nothing is removed.
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return fail(os_error_text(errno));
    return {};
}

}  // namespace

Result<void> replace_with_bytes(const std::filesystem::path& target, std::string_view bytes) {
    return replace(target, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

Result<void> replace_with_copy(const std::filesystem::path& target, const std::filesystem::path& source) {
    // The source is opened before any temporary file exists, so a missing source fails with
    // nothing to clean up.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return fail(os_error_text(errno));
    return replace(target, [&](int fd) -> Result<void> {
        // Copies in 64 KiB chunks until read reports end of file with 0.
        char buffer[1 << 16];
        for (;;) {
            ssize_t got = ::read(in.get(), buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) continue;
                return fail(os_error_text(errno));
            }
            if (got == 0) return {};
            TRY(write_all(fd, buffer, static_cast<std::size_t>(got)));
        }
    });
}

}  // namespace kelvaro::production_work
