// library_lock: makes each read-modify-write of an account's library.json exclusive.
//
// The library's store lock (util/fs/store_lock.h): the process-wide library mutex (threads of one
// process) and an advisory flock on "library.json.lock" beside the library (the window and
// kelvaro-ipc running at the same time). Readers take neither: library.json is only ever replaced
// by renaming a complete, flushed file.
//
// The mutex is poisoned when an exception leaves a scope that holds the lock: the half-done
// change cannot be trusted, so from then on every attempt to take the lock in this process fails
// with "Local library lock is unavailable.".
// Thread-safe. The guard is released (file lock, then mutex) when it goes out of scope.
#pragma once

#include <filesystem>
#include <optional>

#include "util/fs/store_lock.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kLibraryLockUnavailableText = "Local library lock is unavailable.";

class LibraryLock {
public:
    LibraryLock(LibraryLock&& other) noexcept;
    LibraryLock& operator=(LibraryLock&&) = delete;
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    ~LibraryLock();

    const fs::StoreLock& store_lock() const { return *held_; }

private:
    friend Result<LibraryLock> library_lock(const std::filesystem::path& library_file);
    explicit LibraryLock(fs::StoreLock held);

    std::optional<fs::StoreLock> held_;
    int exceptions_at_entry_ = 0;
};

// Takes both locks for the library file at `library_file` (blocking until they are free).
// Fails with "Local library lock is unavailable." when the mutex is poisoned or the lock file
// cannot be opened or locked.
Result<LibraryLock> library_lock(const std::filesystem::path& library_file);

}  // namespace kelvaro
