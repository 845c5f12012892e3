/*
 * Supplies the real system calls behind the FileCalls table, and a write loop built on the table.
 * Each wrapper forwards its arguments unchanged; system() builds one table once, as a
 * function-local static, and answers a reference to it.
 */
#include "util/fs/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kelvaro::fs {

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t system_read(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t system_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int system_fsync(int fd) { return ::fsync(fd); }
int system_rename(const char* from, const char* to) { return ::rename(from, to); }
int system_unlink(const char* path) { return ::unlink(path); }

}  // namespace

const FileCalls& FileCalls::system() {
    static const FileCalls calls{system_open, system_read, system_write, system_fsync, system_rename, system_unlink};
    return calls;
}

int write_all(int fd, const void* data, std::size_t size, const FileCalls& calls) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // A short write advances `next` and shrinks `size`, so when 6 of 10 bytes are taken, the
        // next call writes the last 4.
        ssize_t written = calls.write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace kelvaro::fs
