#include "library/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>

namespace kelvaro {

namespace {

// The one process-wide lock of the library and its poisoned mark (the design names both).
std::mutex library_mutex;
std::atomic<bool> library_poisoned{false};

}  // namespace

LibraryLock::LibraryLock(std::unique_lock<std::mutex> mutex, int lock_fd)
    : mutex_(std::move(mutex)), lock_fd_(lock_fd), exceptions_at_entry_(std::uncaught_exceptions()) {}

LibraryLock::LibraryLock(LibraryLock&& other) noexcept
    : mutex_(std::move(other.mutex_)), lock_fd_(other.lock_fd_), exceptions_at_entry_(other.exceptions_at_entry_) {
    other.lock_fd_ = -1;
}

LibraryLock::~LibraryLock() {
    if (!mutex_.owns_lock()) return;
    // Leaving by an exception means the read-modify-write stopped half way.
    if (std::uncaught_exceptions() > exceptions_at_entry_) library_poisoned = true;
    if (lock_fd_ >= 0) ::close(lock_fd_);  // closing the only descriptor drops the flock
}

Result<LibraryLock> library_lock(const std::filesystem::path& library_file) {
    if (library_poisoned) return fail(kLibraryLockUnavailableText);
    std::unique_lock<std::mutex> mutex(library_mutex);
    if (library_poisoned) return fail(kLibraryLockUnavailableText);

    auto lock_path = library_file;
    lock_path += ".lock";
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(kLibraryLockUnavailableText);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return fail(kLibraryLockUnavailableText);
    }
    return LibraryLock(std::move(mutex), fd);
}

}  // namespace kelvaro
