// The set of preparation jobs running in this process: the one process-wide state of the
// preparation, a mutex over the ids (lower-case hyphenated) held for single operations only.
// It also carries each job's cancellation: when the program stops mid-job (the window closes,
// SIGINT or SIGTERM), stop_local_preparations() cancels every job, which kills its child
// processes, and waits until they are reaped. Thread-safe.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace kelvaro::capcut {

// A job's membership of the set, from enter() until leave() or destruction, whichever is first
// (so the id leaves with the job's call, however it ends). Movable, not copyable.
class RunningJob {
public:
    static RunningJob enter(std::string id);
    RunningJob(RunningJob&&) noexcept = default;
    RunningJob& operator=(RunningJob&&) noexcept = default;
    ~RunningJob();

    void leave();
    // Set once the program is stopping; children of the job watch it.
    const std::atomic<bool>* cancel() const;
    bool cancelled() const;

    struct Entry;

    // Marks a child process of the job as alive for its lifetime, so that stopping waits for it.
    class ChildScope {
    public:
        explicit ChildScope(const RunningJob& job);
        ~ChildScope();
        ChildScope(const ChildScope&) = delete;
        ChildScope& operator=(const ChildScope&) = delete;

    private:
        std::shared_ptr<Entry> entry_;
    };

private:
    explicit RunningJob(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

// Whether the id (exact text) is in this process's set.
bool is_running_here(std::string_view id);

// Cancels every running job and every later one, then waits until no job of this process has a
// child process left (each is killed and reaped by its own runner). No outcome is written for a
// cancelled job; the next status poll applies the interrupted refund.
void stop_local_preparations();

}  // namespace kelvaro::capcut
