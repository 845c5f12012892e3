// Hidden document windows for printing HTML to PDF: a never-shown GtkOffscreenWindow holding a
// WebKitWebView of its own (no script-message handler, so a document can never reach a command),
// with a navigation filter (new windows included), page-load and title callbacks, script
// evaluation and a WebKitPrintOperation that writes a PDF file on A4 with given margins.
//
// Threads: open() and close() may be called from any thread except the UI thread; they hand the
// work to the GTK main loop and (open) wait for it. The callbacks, and evaluate_script() and
// print_to_pdf() called from them, run on the UI thread.
//
// GTK, WebKitGTK and libqpdf are loaded with the first window or image replacement
// (printer_calls.h); a failure to load them is that call's failure text.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "util/result.h"

namespace kelvaro::platform {

// Page margins in millimetres.
struct PageMargins {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
};

class DocumentView;  // the window's web view; UI thread only

// How a print ended: ok, or the print operation's `failed` message.
struct PrintOutcome {
    bool ok = false;
    std::string error;
};

struct DocumentWindowSpec {
    std::string uri;  // loaded at once
    std::string title;
    int width = 1024;
    int height = 768;
    std::function<bool(const std::string& uri)> allow_navigation;
    std::function<void(DocumentView& view, const std::string& uri, bool finished)> on_load;
    std::function<void(DocumentView& view, const std::string& title)> on_title;
};

// Starts a script in the page; fails when it cannot be started. Does not wait for its result.
Result<void> evaluate_script(DocumentView& view, const std::string& script);

// Prints the page to `pdf` (an absolute path) on A4 with the margins; `done` is called once on
// the UI thread. Fails at once when the print cannot be started.
Result<void> print_to_pdf(DocumentView& view, const std::filesystem::path& pdf, const PageMargins& margins,
                          std::function<void(PrintOutcome)> done);

class DocumentWindow {
public:
    // Asks the UI thread for the window and waits up to `wait` for it to exist; fails with the
    // shell's text when there is no display, no UI thread answers, or the view cannot be made.
    static Result<DocumentWindow> open(DocumentWindowSpec spec, std::chrono::milliseconds wait);
    DocumentWindow(DocumentWindow&&) noexcept;
    DocumentWindow& operator=(DocumentWindow&&) noexcept;
    // Destroys the window and its view at once (on the UI thread), without a close request.
    ~DocumentWindow();
    void close();

    struct State;

private:
    explicit DocumentWindow(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// True on the thread that runs the GTK main loop.
bool is_ui_thread();

// kelvaro-ipc: runs the main loop on this thread until `wait` (run on another thread) returns,
// so document windows can be made meanwhile; the first of them opens the display.
void run_ui_loop_until(const std::function<void()>& wait);

}  // namespace kelvaro::platform

namespace kelvaro::platform {

// The file: URI of an absolute path, as the web view reports it back.
Result<std::string> file_uri(const std::filesystem::path& path);

}  // namespace kelvaro::platform
