// Makes each read-modify-write of one store file exclusive, among the threads of this process and
// among processes (the window and kelvaro-ipc running at the same time).
//
// Two locks are held together: the store's process-wide mutex, and an advisory flock on
// "<store file>.lock" beside the store. Readers take neither: a store is only ever replaced by
// renaming a complete, flushed file. Never hold one across a service call.
// Thread-safe. The guard is released (file lock, then mutex) when it goes out of scope.
#pragma once

#include <filesystem>
#include <mutex>

#include "util/fs/fd.h"
#include "util/result.h"

namespace kelvaro::fs {

class StoreLock {
public:
    StoreLock(StoreLock&&) noexcept = default;
    StoreLock& operator=(StoreLock&&) = delete;
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    ~StoreLock();

private:
    friend Result<StoreLock> lock_store(std::mutex& mutex, const std::filesystem::path& store_file);
    StoreLock(std::unique_lock<std::mutex> mutex, Fd lock_file)
        : mutex_(std::move(mutex)), lock_file_(std::move(lock_file)) {}

    std::unique_lock<std::mutex> mutex_;
    Fd lock_file_;
};

// Takes `mutex`, then the file lock beside `store_file` (blocking until both are free). Fails
// with the system's error text when the lock file cannot be opened or locked.
Result<StoreLock> lock_store(std::mutex& mutex, const std::filesystem::path& store_file);

}  // namespace kelvaro::fs
