#include "library/library_lock.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace kelvaro {

namespace {

// The one process-wide lock of the library and its poisoned mark (the design names both).
std::mutex library_mutex;
std::atomic<bool> library_poisoned{false};

}  // namespace

LibraryLock::LibraryLock(fs::StoreLock held)
    : held_(std::move(held)), exceptions_at_entry_(std::uncaught_exceptions()) {}

LibraryLock::LibraryLock(LibraryLock&& other) noexcept
    : held_(std::move(other.held_)), exceptions_at_entry_(other.exceptions_at_entry_) {
    other.held_.reset();
}

LibraryLock::~LibraryLock() {
    if (!held_) return;
    // Leaving by an exception means the read-modify-write stopped half way.
    if (std::uncaught_exceptions() > exceptions_at_entry_) library_poisoned = true;
}

Result<LibraryLock> library_lock(const std::filesystem::path& library_file) {
    if (library_poisoned) return fail(kLibraryLockUnavailableText);
    auto held = fs::lock_store(library_mutex, library_file);
    if (!held || library_poisoned) return fail(kLibraryLockUnavailableText);
    return LibraryLock(std::move(held).value());
}

}  // namespace kelvaro
