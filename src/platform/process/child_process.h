// Runs a program to completion: an argument vector (never a shell), standard input from
// /dev/null, standard output and standard error captured by reading both pipes concurrently,
// and the child always waited for. On every error path the child is killed and reaped by
// ChildGuard. Thread-safe: each call owns its child; call it from a worker, never from the
// GTK main thread, since it blocks until the child ends.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace kelvaro::platform {

struct ProcessOutcome {
    // Exit status when the child exited; its terminating signal when it was killed.
    std::optional<int> code;
    std::optional<int> signal;
    // Raw bytes as the child wrote them.
    std::string out;
    std::string err;
};

struct RunOptions {
    // Working folder of the child; the caller's when absent.
    std::optional<std::filesystem::path> cwd;
    // When set and it becomes true, the child is killed and the run fails with kCancelledText.
    const std::atomic<bool>* cancel = nullptr;
};

inline constexpr const char* kCancelledText = "The process was cancelled.";

// program is run as given (a path; the search path is not consulted); argv[0] is its path.
// Fails with the system's message when the child cannot be started or its pipes fail.
Result<ProcessOutcome> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const RunOptions& options = {});

// Owns a started child: unless released after a successful wait, its destructor kills the
// child (SIGKILL) and reaps it, so no error path leaves a running or zombie process.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : pid_(pid) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard();

    pid_t pid() const { return pid_; }
    // Waits for the child to end (retrying on EINTR); after success the guard owns nothing.
    Result<int> wait();
    void kill();

private:
    pid_t pid_;
};

}  // namespace kelvaro::platform
