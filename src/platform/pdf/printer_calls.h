// The PDF printer proper (GTK, WebKitGTK and libqpdf) is a loadable module, so a process loads
// those libraries, well over a hundred with their dependencies, only when it first prints a
// document; until then a start costs none of their loading and relocation. This header is the
// seam between the module and its loader (printer_loader.cpp): the module's entry answers one
// table of its calls. Both sides are built from this tree with the same compiler, so the table
// may carry C++ types.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pdf/document_window.h"
#include "platform/pdf/image_streams.h"
#include "util/result.h"

namespace kelvaro::platform {

// Found through the run path of the executable that loads it (its build's bin folder).
inline constexpr const char* kPdfPrinterModule = "libkelvaro-pdf.so";
inline constexpr const char* kPdfPrinterEntry = "kelvaro_pdf_printer_calls";

using DocumentWindowState = std::shared_ptr<DocumentWindow::State>;

struct PdfPrinterCalls {
    Result<DocumentWindowState> (*open_window)(DocumentWindowSpec spec, std::chrono::milliseconds wait);
    void (*close_window)(DocumentWindowState state);
    Result<void> (*evaluate_script)(DocumentView& view, const std::string& script);
    Result<void> (*print_to_pdf)(DocumentView& view, const std::filesystem::path& pdf, const PageMargins& margins,
                                 std::function<void(PrintOutcome)> done);
    Result<std::string> (*replace_images_with_jpegs)(std::string_view pdf, std::uint32_t width, std::uint32_t height,
                                                     const std::function<ImageChoice(const PrintedImage&)>& choose);
};

// The module's own implementations behind the table.
namespace pdf_printer {

Result<DocumentWindowState> open_window(DocumentWindowSpec spec, std::chrono::milliseconds wait);
void close_window(DocumentWindowState state);
Result<void> evaluate_script(DocumentView& view, const std::string& script);
Result<void> print_to_pdf(DocumentView& view, const std::filesystem::path& pdf, const PageMargins& margins,
                          std::function<void(PrintOutcome)> done);
Result<std::string> replace_images_with_jpegs(std::string_view pdf, std::uint32_t width, std::uint32_t height,
                                              const std::function<ImageChoice(const PrintedImage&)>& choose);

}  // namespace pdf_printer

}  // namespace kelvaro::platform
