#include "util/fs/fd.h"

#include <unistd.h>

#include <utility>

namespace kelvaro::fs {

Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Fd::~Fd() { close(); }

int Fd::release() { return std::exchange(fd_, -1); }

int Fd::close() {
    if (fd_ < 0) return 0;
    // Linux frees the descriptor even when close fails, so it is never retried.
    return ::close(std::exchange(fd_, -1));
}

}  // namespace kelvaro::fs
