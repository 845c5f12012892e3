// The calls of document_window.h and image_streams.h, forwarded to the PDF printer module, which
// is loaded on the first call that needs it (printer_calls.h says why).
#include <dlfcn.h>

#include <string>

#include "platform/pdf/printer_calls.h"

namespace kelvaro::platform {

namespace {

// The dynamic loader keeps one handle per module and process and only counts further opens, so
// nothing is kept here; the module is never unloaded.
Result<const PdfPrinterCalls*> printer() {
    void* module = dlopen(kPdfPrinterModule, RTLD_NOW | RTLD_LOCAL);
    if (!module) return fail(std::string("could not load the PDF printer: ") + dlerror());
    auto entry = reinterpret_cast<const PdfPrinterCalls* (*)()>(dlsym(module, kPdfPrinterEntry));
    if (!entry) return fail(std::string("could not load the PDF printer: ") + dlerror());
    return entry();
}

}  // namespace

DocumentWindow::DocumentWindow(std::shared_ptr<State> state) : state_(std::move(state)) {}
DocumentWindow::DocumentWindow(DocumentWindow&&) noexcept = default;
DocumentWindow& DocumentWindow::operator=(DocumentWindow&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}
DocumentWindow::~DocumentWindow() { close(); }

void DocumentWindow::close() {
    if (!state_) return;
    // A window exists only where the module was loaded, so this finds it again.
    if (auto calls = printer()) (*calls)->close_window(std::move(state_));
    state_.reset();
}

Result<DocumentWindow> DocumentWindow::open(DocumentWindowSpec spec, std::chrono::milliseconds wait) {
    auto calls = TRY(printer());
    return DocumentWindow(TRY(calls->open_window(std::move(spec), wait)));
}

Result<void> evaluate_script(DocumentView& view, const std::string& script) {
    return TRY(printer())->evaluate_script(view, script);
}

Result<void> print_to_pdf(DocumentView& view, const std::filesystem::path& pdf, const PageMargins& margins,
                          std::function<void(PrintOutcome)> done) {
    return TRY(printer())->print_to_pdf(view, pdf, margins, std::move(done));
}

Result<std::string> replace_images_with_jpegs(std::string_view pdf, std::uint32_t width, std::uint32_t height,
                                              const std::function<ImageChoice(const PrintedImage&)>& choose) {
    return TRY(printer())->replace_images_with_jpegs(pdf, width, height, choose);
}

}  // namespace kelvaro::platform
