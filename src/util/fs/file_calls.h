// The one fault seam of the file layer: the system calls that read, change or flush files, as a
// table that tests replace to make one step fail (a full disk, a refused rename, a failing read)
// without permission tricks (tests run as root). Every function that writes or streams files
// takes it the same way, as its last parameter defaulting to FileCalls::system().
// Thread-safe: the table is constant.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace kelvaro::fs {

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* data, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);

    static const FileCalls& system();
};

// Writes all of `size` bytes, resuming after short writes and EINTR: 0, or the error number.
int write_all(int fd, const void* data, std::size_t size, const FileCalls& calls = FileCalls::system());

}  // namespace kelvaro::fs
