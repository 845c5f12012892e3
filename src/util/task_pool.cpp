#include "util/task_pool.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace kelvaro {

// Shared with the workers, so a worker still running at process exit never touches a
// destroyed pool.
struct TaskPool::State {
    std::string name;
    std::size_t max_threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::size_t threads = 0;
    std::size_t idle = 0;
    std::size_t running = 0;
    bool stopping = false;
};

namespace {

void work(const std::shared_ptr<TaskPool::State>& state) {
    using namespace std::chrono_literals;
    // Named so a stack dump or `top -H` tells the pools apart (the kernel keeps 15 bytes).
    pthread_setname_np(pthread_self(), state->name.substr(0, 15).c_str());
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        bool woke = state->wake.wait_for(lock, 30s, [&] { return !state->queue.empty() || state->stopping; });
        --state->idle;
        if (!woke || (state->stopping && state->queue.empty())) {
            --state->threads;
            return;
        }
        auto job = std::move(state->queue.front());
        state->queue.pop_front();
        ++state->running;
        lock.unlock();
        job();
        job = nullptr;  // release captures before taking the lock again
        lock.lock();
        --state->running;
    }
}

}  // namespace

TaskPool::TaskPool(std::string name, std::size_t max_threads) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
    state_->max_threads = max_threads == 0 ? 1 : max_threads;
}

TaskPool::~TaskPool() {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
}

void TaskPool::post(std::function<void()> job) {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(job));
    if (state_->idle >= state_->queue.size() || state_->threads >= state_->max_threads) {
        state_->wake.notify_one();
        return;
    }
    ++state_->threads;
    std::thread([state = state_] { work(state); }).detach();
}

bool TaskPool::idle() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.empty() && state_->running == 0;
}

}  // namespace kelvaro
