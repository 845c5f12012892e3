/*
 * Prints an HTML document to PDF in a document window, waiting on a worker thread.
 * render_html_to_pdf writes the document into a scratch folder, and print_document opens the
 * window and waits on a ResultSlot. The page's readiness script reports through the window title;
 * on_title answers a ready title by starting the print, and the print's callback fills the slot.
 * The callbacks hold a shared RenderState, so they may still fire after the wait ends;
 * stopped_waiting and receiver_gone make them do nothing then. When photos were stood in and
 * cannot be put back, the original document is printed again within the same deadline.
 */
#include "documents/pdf_renderer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "documents/jpeg_stand_ins.h"
#include "documents/readiness_script.h"
#include "util/crypto/uuid.h"
#include "util/fs/read_file.h"
#include "util/fs/scratch_dir.h"
#include "util/os_error.h"

namespace kelvaro::documents {

namespace {

// The one-message result slot: the first message decides the render; later ones are dropped.
struct ResultSlot {
    std::mutex mutex;
    std::condition_variable filled;
    // The outer optional stays empty until the first message arrives; an inner nullopt means the
    // PDF was printed, and an inner text is the failure.
    std::optional<std::optional<std::string>> message;  // none: "printed"; a text: a failure
    // Set by the waiter under the mutex once it stops waiting, so any message arriving later is
    // dropped.
    bool receiver_gone = false;

    void send(std::optional<std::string> failure) {
        std::lock_guard lock(mutex);
        if (message || receiver_gone) return;
        message = std::move(failure);
        filled.notify_all();
    }
};

// What the callbacks share with the worker; they outlive the render through this pointer.
struct RenderState {
    ResultSlot slot;
    // exchange(true) lets only the first ready title start a print, even when that title is
    // reported more than once.
    std::atomic<bool> print_started{false};
    std::atomic<bool> stopped_waiting{false};
    std::string document_uri;
    std::string script;
    std::string ready_marker;
    std::string error_marker;
    std::filesystem::path pdf_path;
    PageMargins margins;
    std::function<void()> on_print_started;
};

std::string render_id() {
    std::string id;
    // With the dashes dropped, the id is one unbroken token in the title markers and folder names.
    for (char c : crypto::new_uuid_v4())
        if (c != '-') id += c;
    return id;
}

void on_title(const std::shared_ptr<RenderState>& state, platform::DocumentView& view, const std::string& title) {
    if (state->stopped_waiting.load()) return;
    // The text after the error marker is the failure: a title of "kv-pdf-error-<id>:" followed by
    // "font failed" sends "font failed".
    if (title.starts_with(state->error_marker)) {
        state->slot.send(title.substr(state->error_marker.size()));
        return;
    }
    // Any other title, and any repeat of the ready title, is ignored.
    if (title != state->ready_marker || state->print_started.exchange(true)) return;
    // The PDF takes the page's title when the page starts printing, after this script has run
    // (the page takes both requests in order). A view that cannot run it cannot print either,
    // and the print reports that.
    (void)platform::evaluate_script(view, std::string(title_restoring_script()));
    // The callback captures the shared state, so it can still report after print_document has
    // returned; send then finds receiver_gone and drops the message.
    auto started = platform::print_to_pdf(view, state->pdf_path, state->margins, [state](platform::PrintOutcome outcome) {
        if (outcome.ok)
            state->slot.send(std::nullopt);
        else if (outcome.error.empty())
            state->slot.send("WebView2 reported that PDF creation failed.");
        else
            state->slot.send("WebView2 could not finish the PDF: " + outcome.error);
    });
    if (!started) {
        state->slot.send("Could not start in-app PDF generation: " + started.error());
        return;
    }
    // on_print_started runs only once a print has actually been started.
    if (state->on_print_started) state->on_print_started();
}

// The failure is kept for the user to inspect: diagnostic.txt alone, in a private folder.
std::filesystem::path keep_diagnostic(const App& app, const std::string& id, const std::string& text) {
    // Falls back to the system temp folder when no cache folder is known.
    auto root = app.paths.cache_dir();
    std::filesystem::path folder = (root ? *root : std::filesystem::temp_directory_path()) / ("kelvaro-pdf-" + id);
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // mkdir with mode 0700 limits the folder to its owner. If the folder cannot be created, for
    // instance because it already exists, no file is written but the path is still returned.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        FILE* file = std::fopen((folder / "diagnostic.txt").c_str(), "wb");
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
    }
    return folder;
}

}  // namespace

bool is_complete_pdf(std::string_view bytes) {
    // A PDF counts as complete when it has at least 100 bytes, starts with "%PDF-" and has "%%EOF"
    // within its last 1024 bytes.
    if (bytes.size() < 100 || !bytes.starts_with("%PDF-")) return false;
    std::string_view tail = bytes.size() > 1024 ? bytes.substr(bytes.size() - 1024) : bytes;
    return tail.find("%%EOF") != std::string_view::npos;
}

Result<std::string> load_printed_pdf(const std::filesystem::path& path) {
    auto bytes = fs::read_whole_file(path);
    if (!bytes) return fail("Could not read the completed PDF: " + bytes.error());
    if (!is_complete_pdf(*bytes)) return fail("The app renderer returned an incomplete or invalid PDF.");
    return std::move(bytes).value();
}

namespace {

Result<void> write_document(const std::filesystem::path& path, std::string_view html, const std::string& kind) {
    FILE* file = std::fopen(path.c_str(), "wb");
    // errno is read right after the write so a later fclose cannot overwrite it; a close failure
    // is reported only when the write itself succeeded.
    bool written = file && std::fwrite(html.data(), 1, html.size(), file) == html.size();
    int error = errno;
    if (file && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) return fail("Could not prepare " + kind + " PDF: " + os_error_text(error));
    return {};
}

// How one print of a document ended: the printed bytes, or the failure text and how the render
// reports it (a print failure names the diagnostic folder; a window failure keeps its reason
// there; a plain one stands alone).
struct PrintRun {
    enum class Failure { print, window, plain };
    Result<std::string> pdf;
    Failure failure = Failure::print;
};

PrintRun print_document(const std::string& id, const std::string& kind, const std::filesystem::path& document,
                        const std::filesystem::path& pdf_path, const PageMargins& margins,
                        const RenderOptions& options, std::chrono::steady_clock::time_point deadline) {
    auto uri = platform::file_uri(document);
    // A missing file URL is a plain failure: no window was opened, so no diagnostic folder is
    // kept.
    if (!uri) return {fail("Could not create the local PDF document URL."), PrintRun::Failure::plain};

    auto state = std::make_shared<RenderState>();
    state->document_uri = *uri;
    // Both markers carry the render id, so an ordinary page title or a title from another render
    // never matches them.
    state->ready_marker = "kv-pdf-ready-" + id;
    state->error_marker = "kv-pdf-error-" + id + ":";
    state->script = readiness_script(state->ready_marker, state->error_marker);
    state->pdf_path = pdf_path;
    state->margins = margins;
    state->on_print_started = options.on_print_started;

    platform::DocumentWindowSpec spec;
    spec.uri = state->document_uri;
    spec.title = "Preparing PDF";
    spec.allow_navigation = [document_uri = state->document_uri](const std::string& target) {
        return target == document_uri || target == "about:blank";
    };
    spec.on_load = [state](platform::DocumentView& view, const std::string& loaded, bool finished) {
        // Only the finished load of the document itself runs the readiness script; other loads are
        // ignored.
        if (!finished || loaded != state->document_uri) return;
        if (auto started = platform::evaluate_script(view, state->script); !started)
            state->slot.send("Could not prepare PDF fonts/images: " + started.error());
    };
    spec.on_title = [state](platform::DocumentView& view, const std::string& title) { on_title(state, view, title); };

    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline that has already passed gives the window a zero wait instead of a negative one.
    auto window = platform::DocumentWindow::open(std::move(spec), std::max(wait, std::chrono::milliseconds(0)));
    if (!window)
        return {fail("Could not open the in-app " + kind + " PDF renderer: " + window.error()), PrintRun::Failure::window};

    std::optional<std::optional<std::string>> outcome;
    {
        std::unique_lock lock(state->slot.mutex);
        // Waits until a message arrives or the deadline passes. receiver_gone is set under the
        // same lock, so no message can slip in between reading the slot and closing it.
        state->slot.filled.wait_until(lock, deadline, [&] { return state->slot.message.has_value(); });
        outcome = state->slot.message;
        state->slot.receiver_gone = true;
    }
    // Set after the slot closes so later title events return at once, before the window is closed.
    state->stopped_waiting = true;
    window->close();

    // No message by the deadline counts as a print failure, so the reply names a diagnostic
    // folder.
    if (!outcome) return {fail("In-app PDF generation did not finish within 90 seconds: timed out waiting on channel")};
    if (outcome->has_value()) return {fail(**outcome)};
    // A success message only means the print reported done; load_printed_pdf still checks the
    // file.
    return {load_printed_pdf(state->pdf_path)};
}

}  // namespace

Result<std::string> render_html_to_pdf(const App& app, std::string html, std::string_view label,
                                       const PageMargins& margins, const RenderOptions& options) {
    const std::string kind(label);
    // print_document blocks while waiting for the window's result, so this path runs only off the
    // UI thread.
    if (platform::is_ui_thread()) return fail("The " + kind + " PDF cannot be made on the user interface thread.");
    const std::string id = render_id();

    auto root = app.paths.scratch_root();
    if (!root) return fail("Could not prepare " + kind + " PDF: " + root.error());
    auto work = fs::ScratchDir::create(*root, "kelvaro-pdf-" + id + "-");
    if (!work) return fail("Could not prepare " + kind + " PDF: " + work.error());
    const std::filesystem::path document = work->path() / "document.html";
    // The photos print as stand-ins; the document as given waits beside them in case the
    // print cannot take its JPEGs back.
    JpegStandIns stand_ins;
    if (options.pass_jpegs_through) stand_ins = make_jpeg_stand_ins(html);
    const bool standing_in = !stand_ins.photos.empty();
    const std::filesystem::path original = work->path() / (standing_in ? "original.html" : "document.html");
    TRY(write_document(original, html, kind));
    if (standing_in) TRY(write_document(document, stand_ins.html, kind));
    // Both texts are now on disk, so their memory is released before the long print.
    html.clear();
    html.shrink_to_fit();
    stand_ins.html.clear();
    stand_ins.html.shrink_to_fit();

    // One deadline covers both the first print and any reprint.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    const std::filesystem::path pdf_path = work->path() / "document.pdf";
    auto run = print_document(id, kind, document, pdf_path, margins, options, deadline);
    if (run.pdf && standing_in) {
        // If the JPEGs cannot be put back, the original document is printed with its photos
        // re-encoded, in whatever time is left.
        if (auto restored = put_back_jpegs(*run.pdf, stand_ins)) return std::move(restored).value();
        run = print_document(id, kind, original, pdf_path, margins, options, deadline);
    }
    if (run.pdf) return std::move(run.pdf).value();  // the work folder goes with `work`
    if (run.failure == PrintRun::Failure::plain) return std::move(run.pdf).take_error();
    // A window failure keeps only its reason in diagnostic.txt, while a print failure also records
    // the document kind and the renderer.
    if (run.failure == PrintRun::Failure::window) {
        std::string reason = run.pdf.error();
        return fail(reason + " Diagnostic folder: " + keep_diagnostic(app, id, reason).string());
    }
    const std::string failure = run.pdf.error();
    std::string diagnostic = "Document: " + kind + "\nRenderer: WebView2 PrintToPdf\nFailure: " + failure + "\n";
    return fail("Could not create " + kind + " PDF: " + failure +
                " Diagnostic folder: " + keep_diagnostic(app, id, diagnostic).string());
}

}  // namespace kelvaro::documents
