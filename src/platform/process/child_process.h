// Runs a program to completion: an argument vector (never a shell), standard input from
// /dev/null, standard output and standard error captured by reading both pipes concurrently,
// and the child always waited for. On every error path the child is killed and reaped by
// ChildGuard. A child may be started as the leader of its own process group, so that the
// tools it starts itself are killed with it. Thread-safe: each call owns its child; call it
// from a worker, never from the GTK main thread, since it blocks until the child ends.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace kelvaro::platform {

struct ProcessOutcome {
    // Exit status when the child exited; its terminating signal when it was killed.
    std::optional<int> code;
    std::optional<int> signal;
    // Raw bytes as the child wrote them (standard output stays empty when lines are handed to
    // on_stdout_line; standard error holds at most stderr_limit bytes when one is set).
    std::string out;
    std::string err;
};

struct RunOptions {
    // Working folder of the child; the caller's when absent.
    std::optional<std::filesystem::path> cwd;
    // When set and it becomes true, the child is killed and the run fails with kCancelledText.
    const std::atomic<bool>* cancel = nullptr;
    // Added to (or replacing in) the program's environment.
    std::vector<std::pair<std::string, std::string>> extra_env;
    // The child leads a process group of its own; the whole group is killed when the run ends,
    // whichever way, so nothing the child started outlives it.
    bool own_process_group = false;
    // Standard output is handed over line by line as it arrives instead of being collected: a
    // line ends at a line feed, which is dropped with a carriage return before it; text after
    // the last line feed comes as a last line.
    std::function<void(std::string_view line)> on_stdout_line;
    // Keep only the first bytes of standard error (0: all); the rest is read and dropped, so the
    // child never blocks on a full pipe.
    std::size_t stderr_limit = 0;
};

inline constexpr const char* kCancelledText = "The process was cancelled.";

// program is run as given (a path; the search path is not consulted); argv[0] is its path.
// Fails with the system's message when the child cannot be started or its pipes fail.
Result<ProcessOutcome> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const RunOptions& options = {});

// Owns a started child: unless released after a successful wait, its destructor kills the
// child (SIGKILL) and reaps it, so no error path leaves a running or zombie process.
// With `group`, the child leads its own process group and the whole group is killed; the leader
// is reaped (the others, no children of ours, are reaped by whoever inherits them).
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid, bool group = false) : pid_(pid), group_(group) {}
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;
    ~ChildGuard();

    pid_t pid() const { return pid_; }
    // Waits for the child to end (retrying on EINTR); after success the guard owns nothing. A
    // group is killed after its leader ended and before the leader is reaped, while its id
    // cannot yet be taken by another process.
    Result<int> wait();
    void kill();

private:
    pid_t pid_;
    bool group_;
};

}  // namespace kelvaro::platform
