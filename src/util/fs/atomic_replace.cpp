#include "records/store_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/os_error.h"

namespace kelvaro {

namespace {

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the result (a failed close can mean a failed write on some file systems).
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

WriteFailure failure(WriteStep step, int error) { return WriteFailure{step, os_error_text(error)}; }

// 0, or the error number of the write that failed.
int write_all(int fd, const char* data, std::size_t size, const FileCalls& calls) {
    while (size > 0) {
        ssize_t written = calls.write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Makes the temporary sibling; its descriptor, or -1 with errno set.
int create_temp(const std::filesystem::path& target, bool unique, std::string& temp) {
    if (!unique) {
        temp = temp_sibling(target).string();
        return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    // A folder in the target's place fails as writing into it would, before anything is made.
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    temp = target.string() + ".XXXXXX.tmp";
    int fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
    if (fd >= 0) ::fchmod(fd, 0644);  // mkstemp makes 0600; the file is an ordinary one
    return fd;
}

}  // namespace

FileCalls FileCalls::system() { return FileCalls{::write, ::fsync, ::rename, ::read}; }

std::filesystem::path temp_sibling(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

std::optional<WriteFailure> replace_file_with(const std::filesystem::path& target, const ContentWriter& write_content,
                                              const AtomicWriteOptions& options) {
    const FileCalls calls = options.calls.value_or(FileCalls::system());
    std::string temp;
    Fd fd(create_temp(target, options.unique_temp, temp));
    if (fd.get() < 0) return failure(WriteStep::create, errno);

    // Also after the descriptor was closed: closing again is then a no-op.
    auto give_up = [&](WriteStep step, int error) {
        if (fd.get() >= 0) fd.close();
        if (!options.keep_temp_on_failure) ::unlink(temp.c_str());
        return failure(step, error);
    };

    if (int error = write_content(fd.get(), calls); error != 0) return give_up(WriteStep::write, error);
    // The data must be on disk before the rename makes it the store: otherwise a crash right
    // after the rename could leave the store's name on an empty or partial file.
    if (calls.fsync(fd.get()) != 0) return give_up(WriteStep::flush, errno);
    if (fd.close() != 0) return give_up(WriteStep::flush, errno);
    if (calls.rename(temp.c_str(), target.c_str()) != 0) return give_up(WriteStep::rename, errno);
    // The rename itself lives in the folder: flush it so the new name survives a crash.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return failure(WriteStep::flush_folder, errno);
    if (calls.fsync(dir.get()) != 0) return failure(WriteStep::flush_folder, errno);
    return std::nullopt;
}

std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const AtomicWriteOptions& options) {
    return replace_file_with(
        target, [&](int fd, const FileCalls& calls) { return write_all(fd, bytes.data(), bytes.size(), calls); },
        options);
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteOptions& options) {
    if (auto failed = replace_file(target, bytes, options)) return fail(std::move(failed->text));
    return {};
}

Result<void> copy_file_atomically(const std::filesystem::path& target, const std::filesystem::path& source,
                                  const AtomicWriteOptions& options) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return fail(os_error_text(errno));
    auto failed = replace_file_with(
        target,
        [&](int fd, const FileCalls& calls) {
            char buffer[1 << 16];
            for (;;) {
                ssize_t got = calls.read(in.get(), buffer, sizeof buffer);
                if (got < 0) {
                    if (errno == EINTR) continue;
                    return errno;
                }
                if (got == 0) return 0;
                if (int error = write_all(fd, buffer, static_cast<std::size_t>(got), calls); error != 0) return error;
            }
        },
        options);
    if (failed) return fail(std::move(failed->text));
    return {};
}

}  // namespace kelvaro
