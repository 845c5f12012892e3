// The program's only PDF producer: one complete HTML document printed in a hidden document window
// (platform/pdf) on A4 with the document's margins. The document signals readiness through its
// title (a per-render ready or error marker set by the readiness script), which starts one print;
// the document's own title goes back in place of the marker first, and names the PDF.
//
// Blocking: it waits up to 90 seconds for the print, so it runs on a blocking-pool worker and
// refuses the UI thread (whose loop does the work). Each call has its own private work folder
// (0700, removed on every path), window and markers, so renders may run side by side. A failed
// render keeps diagnostic.txt alone in a 0700 folder "kelvaro-pdf-<id>" under the cache folder,
// which the failure text names.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "command/app.h"
#include "platform/pdf/document_window.h"
#include "util/result.h"

namespace kelvaro::documents {

using platform::PageMargins;

struct RenderOptions {
    std::chrono::milliseconds timeout = std::chrono::seconds(90);
    // Tests: called on the UI thread each time a print operation is started.
    std::function<void()> on_print_started;
    // Photos keep their own JPEG bytes in the PDF (jpeg_stand_ins.h); tests turn it off to
    // compare with what the engine prints by itself.
    bool pass_jpegs_through = true;
};

// label: "Tessary", "Production Guide" or "Blueprint". Answers the PDF bytes or one text.
Result<std::string> render_html_to_pdf(const App& app, std::string html, std::string_view label,
                                       const PageMargins& margins, const RenderOptions& options = {});

// A printed file is accepted when it has at least 100 bytes, starts with "%PDF-" and has "%%EOF"
// starting inside its last 1024 bytes.
Result<std::string> load_printed_pdf(const std::filesystem::path& path);
bool is_complete_pdf(std::string_view bytes);

}  // namespace kelvaro::documents
