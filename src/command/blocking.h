// Handing a command's blocking work (files, child processes, PDF rendering) to the blocking pool
// and waiting for its result on the calling task, so the task pool keeps its threads for short
// work. Work that ends by an exception, or never runs, ends the command with the failure's
// prefix and the runtime's description. Thread-safe; call it from an asynchronous command's
// task, never from the GTK main thread.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// How work that did not return is reported: `prefix` followed by the exception's description,
// or by `unknown` for an exception that has none.
struct BlockingFailure {
    std::string_view prefix;
    std::string_view unknown;
};

inline constexpr BlockingFailure kBackgroundTaskFailure{"The background task failed: ", "unknown error"};

// Runs work() (which returns a Result) on app.blocking and answers what it returned.
template <typename Work>
auto run_blocking(const App& app, const BlockingFailure& failure, Work work) -> decltype(work()) {
    using Answer = decltype(work());
    auto text = [&failure](std::string_view description) {
        return fail(std::string(failure.prefix) + std::string(description));
    };
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    app.blocking.post([promise, work = std::move(work)]() mutable noexcept {
        try {
            promise->set_value(work());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    // A job the pool drops unrun breaks its promise, which reads here like a throw.
    try {
        return future.get();
    } catch (const std::exception& error) {
        return text(error.what());
    } catch (...) {
        return text(failure.unknown);
    }
}

template <typename Work>
auto run_blocking(const App& app, Work work) -> decltype(work()) {
    return run_blocking(app, kBackgroundTaskFailure, std::move(work));
}

}  // namespace kelvaro
