// An elastic pool of worker threads. Work items run detached; nothing waits for them at exit.
// A pool grows up to its limit while every worker is busy (service calls block their worker)
// and idle workers leave after a while. Thread-safe.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kelvaro {

class TaskPool {
public:
    TaskPool(std::string name, std::size_t max_threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Runs job on a worker. job must not throw; callers wrap what may.
    void post(std::function<void()> job);

    // No job is queued or running. Lets an owner wait before tearing down what the jobs use.
    bool idle() const;

    struct State;  // shared with the workers

private:
    std::shared_ptr<State> state_;
};

}  // namespace kelvaro
