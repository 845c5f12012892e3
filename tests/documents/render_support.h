// Rendering from a test: the render runs on a worker thread while this thread runs the GTK main
// loop, as the program's blocking pool and UI thread do. Also: poppler's tools on a PDF.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/pdf_renderer.h"
#include "platform/pdf/document_window.h"
#include "support/run_ipc.h"

namespace kelvaro::test {

template <typename Job>
auto on_worker_with_ui(Job job) -> decltype(job()) {
    std::optional<decltype(job())> out;
    platform::run_ui_loop_until([&] { out.emplace(job()); });
    return std::move(*out);
}

// Runs a tool and answers its standard output.
inline std::string tool_output(const std::string& program, const std::vector<std::string>& arguments) {
    auto run = run_ipc(program, arguments);
    return run.out;
}

inline std::filesystem::path write_pdf(const std::filesystem::path& folder, const std::string& bytes) {
    auto path = folder / "out.pdf";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

}  // namespace kelvaro::test
