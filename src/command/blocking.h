// Handing a command's blocking work (files, child processes) to the blocking pool and waiting
// for its result on the calling task, so the task pool keeps its threads for short work.
// Thread-safe; call it from an asynchronous command's task, never from the GTK main thread.
#pragma once

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The text of blocking work that ended by an exception instead of returning.
inline std::string blocking_failure_text(const char* what) {
    return std::string("The background task failed: ") + what;
}

// Runs work() (which returns a Result) on app.blocking and answers what it returned.
template <typename Work>
auto run_blocking(const App& app, Work work) -> decltype(work()) {
    using Answer = decltype(work());
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    app.blocking.post([promise, work = std::move(work)]() mutable noexcept {
        try {
            promise->set_value(work());
        } catch (const std::exception& error) {
            promise->set_value(fail(blocking_failure_text(error.what())));
        } catch (...) {
            promise->set_value(fail(blocking_failure_text("unknown error")));
        }
    });
    return future.get();
}

}  // namespace kelvaro
