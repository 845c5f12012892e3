/*
 * Keeps one process-wide registry of running jobs. Each job is a shared Entry holding its id,
 * cancel flag and child count, all under one mutex, with a condition variable that is notified
 * whenever a job leaves or a child scope ends. A multimap lets several entries share an id, and
 * leave removes only its own. stop_local_preparations sets the stopping flag so that later enter
 * calls start cancelled, flags every current entry, and waits up to 30 seconds for all child
 * counts to reach zero.
 */
#include "capcut/prep/running_jobs.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace kelvaro::capcut {

struct RunningJob::Entry {
    std::string id;
    std::atomic<bool> cancel{false};
    int children = 0;  // guarded by the registry's mutex
};

namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::multimap<std::string, std::shared_ptr<RunningJob::Entry>> jobs;
    bool stopping = false;
};

// The process-wide running-job set.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

RunningJob RunningJob::enter(std::string id) {
    auto entry = std::make_shared<Entry>();
    entry->id = std::move(id);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The stopping flag is read under the mutex, so a job entering after stopping begins
    // cancelled.
    entry->cancel = r.stopping;
    r.jobs.emplace(entry->id, entry);
    return RunningJob(std::move(entry));
}

RunningJob::~RunningJob() { leave(); }

void RunningJob::leave() {
    // A moved-from or already-left object does nothing, so leave may be called before destruction.
    if (!entry_) return;
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        for (auto [it, end] = r.jobs.equal_range(entry_->id); it != end; ++it) {
            if (it->second == entry_) {
                r.jobs.erase(it);
                break;
            }
        }
    }
    // Notified after the mutex is released; a waiting stop then wakes and rechecks the child
    // counts.
    r.changed.notify_all();
    entry_.reset();
}

const std::atomic<bool>* RunningJob::cancel() const { return entry_ ? &entry_->cancel : nullptr; }

bool RunningJob::cancelled() const { return entry_ && entry_->cancel.load(); }

RunningJob::ChildScope::ChildScope(const RunningJob& job) : entry_(job.entry_) {
    if (!entry_) return;
    std::lock_guard lock(registry().mutex);
    ++entry_->children;
}

RunningJob::ChildScope::~ChildScope() {
    if (!entry_) return;
    auto& r = registry();
    {
        std::lock_guard lock(r.mutex);
        --entry_->children;
    }
    r.changed.notify_all();
}

bool is_running_here(std::string_view id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.jobs.find(std::string(id)) != r.jobs.end();
}

void stop_local_preparations() {
    auto& r = registry();
    std::unique_lock lock(r.mutex);
    r.stopping = true;
    for (auto& [id, entry] : r.jobs) entry->cancel = true;
    // Runners look at the flag several times a second; the bound only keeps a wedged child
    // from holding the program open for ever.
    r.changed.wait_for(lock, std::chrono::seconds(30), [&] {
        for (auto& [id, entry] : r.jobs)
            if (entry->children > 0) return false;
        return true;
    });
}

}  // namespace kelvaro::capcut
