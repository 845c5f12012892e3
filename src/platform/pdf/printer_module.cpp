// The module's one exported symbol: the table of the printer's calls.
#include "platform/pdf/printer_calls.h"

namespace {

constexpr kelvaro::platform::PdfPrinterCalls kCalls = {
    kelvaro::platform::pdf_printer::open_window,
    kelvaro::platform::pdf_printer::close_window,
    kelvaro::platform::pdf_printer::evaluate_script,
    kelvaro::platform::pdf_printer::print_to_pdf,
    kelvaro::platform::pdf_printer::replace_images_with_jpegs,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const kelvaro::platform::PdfPrinterCalls* kelvaro_pdf_printer_calls() {
    return &kCalls;
}
