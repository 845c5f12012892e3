// The lock that marks a preparation job as running across processes: an exclusive flock on
// job.lock in the job folder. There is no single-instance guard, so a second window or a
// kelvaro-ipc run must see a job that another process runs; the lock goes away with its holder,
// so a job whose process ended counts as stopped. The descriptor is close-on-exec, so no child
// keeps the lock alive. Movable, not copyable; one owner at a time.
#pragma once

#include <filesystem>
#include <optional>

#include "util/result.h"

namespace kelvaro::capcut {

class JobLock {
public:
    // Takes the lock without waiting, creating job.lock; none when someone else holds it (this
    // process included). Fails with the system's text.
    static Result<std::optional<JobLock>> try_acquire(const std::filesystem::path& job_folder);

    JobLock(JobLock&& other) noexcept;
    JobLock& operator=(JobLock&& other) noexcept;
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;
    ~JobLock();

    void release();

private:
    explicit JobLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kelvaro::capcut
