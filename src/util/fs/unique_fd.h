// Owner of one open file descriptor: closed when the owner goes away, or earlier by close(),
// which reports what the close returned (some file systems report a late write error there).
// Not thread-safe; one owner at a time (not copyable).
#pragma once

#include <unistd.h>

namespace kelvaro::fs {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    // 0, or -1 with errno set.
    int close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

}  // namespace kelvaro::fs
