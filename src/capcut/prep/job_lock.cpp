/*
 * Implements JobLock over one file descriptor. try_acquire opens or creates job.lock and takes a
 * non-blocking exclusive flock. The move operations and the destructor pass that descriptor on or
 * close it, so the lock lasts exactly as long as its one owner.
 */
#include "capcut/prep/job_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/os_error.h"

namespace kelvaro::capcut {

Result<std::optional<JobLock>> JobLock::try_acquire(const std::filesystem::path& job_folder) {
    auto path = job_folder / "job.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(os_error_text(errno));
    // The descriptor is owned at once, so every early return below closes it.
    JobLock lock(fd);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::optional<JobLock>(std::move(lock));
        // EWOULDBLOCK means another holder has the lock; EINTR retries the attempt; any other
        // error fails.
        if (errno == EWOULDBLOCK) return std::optional<JobLock>();
        if (errno != EINTR) return fail(os_error_text(errno));
    }
}

JobLock::JobLock(JobLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

JobLock& JobLock::operator=(JobLock&& other) noexcept {
    // Any lock this object already held is dropped before it takes over the other's descriptor.
    release();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
}

JobLock::~JobLock() { release(); }

void JobLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace kelvaro::capcut
