// The program's one owner of a file descriptor: closed when the owner goes away, unless released.
// Not thread-safe; one owner at a time (movable, not copyable).
#pragma once

namespace kelvaro::fs {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept;
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release();
    // Closes now and answers close()'s result, errno set on failure (some file systems report a
    // failed write only here); 0 when nothing was open. The descriptor is gone either way.
    int close();

private:
    int fd_ = -1;
};

}  // namespace kelvaro::fs
