// Running a PDF-making job on the blocking pool from an asynchronous command, and waiting for it:
// a job that throws ends the command with `prefix` + the exception's description ("PDF export
// worker failed: " for the exports, "PDF worker failed: " for the e-mail). Thread-safe.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

inline constexpr std::string_view kExportWorkerFailedText = "PDF export worker failed: ";

template <typename T>
Result<T> run_pdf_worker(const App& app, std::string_view prefix, std::function<Result<T>()> job) {
    auto done = std::make_shared<std::promise<Result<T>>>();
    auto future = done->get_future();
    app.blocking.post([done, job = std::move(job)]() noexcept {
        try {
            done->set_value(job());
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    try {
        return future.get();
    } catch (const std::exception& error) {
        return fail(std::string(prefix) + error.what());
    } catch (...) {
        return fail(std::string(prefix) + "the worker ended abnormally");
    }
}

}  // namespace kelvaro::documents
