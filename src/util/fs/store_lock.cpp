#include "util/fs/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "util/os_error.h"

namespace kelvaro::fs {

StoreLock::~StoreLock() {
    // Closing the only descriptor drops the flock, before the mutex lets the next thread in.
    lock_file_.close();
}

Result<StoreLock> lock_store(std::mutex& mutex, const std::filesystem::path& store_file) {
    std::unique_lock<std::mutex> held(mutex);
    auto lock_path = store_file;
    lock_path += ".lock";
    Fd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.valid()) return fail(os_error_text(errno));
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    return StoreLock(std::move(held), std::move(fd));
}

}  // namespace kelvaro::fs
