#include "records/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

FileCalls FileCalls::system() { return FileCalls{::write, ::fsync, ::rename, ::read}; }

std::filesystem::path temp_sibling(const std::filesystem::path& target) {
    std::filesystem::path temp = target;
    temp += ".tmp";
    return temp;
}

std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const AtomicWriteOptions& options) {
    const FileCalls calls = options.calls.value_or(FileCalls::system());
    const std::filesystem::path temp = temp_sibling(target);

    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) return failure(WriteStep::create, errno);

    auto give_up = [&](WriteStep step, int error) {
        fd.close();
        if (!options.keep_temp_on_failure) ::unlink(temp.c_str());
        return failure(step, error);
    };

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = calls.write(fd.get(), data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return give_up(WriteStep::write, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // The data must be on disk before the rename makes it the store: otherwise a crash right
    // after the rename could leave the store's name on an empty or partial file.
    if (calls.fsync(fd.get()) != 0) return give_up(WriteStep::flush, errno);
    if (fd.close() != 0) {
        int error = errno;
        if (!options.keep_temp_on_failure) ::unlink(temp.c_str());
        return failure(WriteStep::flush, error);
    }
    if (calls.rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        if (!options.keep_temp_on_failure) ::unlink(temp.c_str());
        return failure(WriteStep::rename, error);
    }
    // The rename itself lives in the folder: flush it so the new name survives a crash.
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return failure(WriteStep::flush_folder, errno);
    if (calls.fsync(dir.get()) != 0) return failure(WriteStep::flush_folder, errno);
    return std::nullopt;
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteOptions& options) {
    if (auto failed = replace_file(target, bytes, options)) return fail(std::move(failed->text));
    return {};
}

Result<std::string> read_file_text(const std::filesystem::path& path, const std::optional<FileCalls>& calls) {
    const FileCalls use = calls.value_or(FileCalls::system());
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return fail(os_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
    // Read straight into the string: store files can be tens of megabytes.
    std::size_t expected = S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    std::string text(expected + 1, '\0');  // one spare byte sees the end without a second pass
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        ssize_t got = use.read(fd.get(), text.data() + used, text.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return text;
}

}  // namespace kelvaro
