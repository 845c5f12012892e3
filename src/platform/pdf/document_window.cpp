/*
 * Builds, drives and tears down the hidden print windows on the GTK UI thread. open_window queues
 * create_on_ui_thread through on_ui_thread and waits on a promise for its result. The shared State
 * carries the spec, the widgets and an abandoned flag under a mutex, so a creation that runs after
 * the opener gave up is skipped, and close_window can queue destroy_on_ui_thread from another
 * thread. The signal handlers receive the raw State pointer and hand its DocumentView to the
 * spec's callbacks, from which evaluate_script and print_to_pdf are called. A print's outcome
 * travels through a heap PrintJob that is freed with the finished handler's closure.
 */
#include "platform/pdf/document_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "platform/glib/owned.h"
#include "platform/pdf/printer_calls.h"
#include "platform/pdf/ui_thread.h"

namespace kelvaro::platform {

// Holds only the web view pointer, which is cleared when the window is destroyed, so
// evaluate_script and print_to_pdf can tell that the window is gone.
class DocumentView {
public:
    WebKitWebView* web_view = nullptr;
};

// Shared by the DocumentWindow and the queued UI-thread tasks, and reached as a raw pointer by the
// view's signal handlers; the mutex guards abandoned and is held during creation and destruction.
struct DocumentWindow::State {
    DocumentWindowSpec spec;
    std::mutex mutex;
    bool abandoned = false;  // the opener stopped waiting: a late creation is skipped
    // Set together with view.web_view on creation and cleared together with it on destruction;
    // null means no window exists, either not yet or not any more.
    GtkWidget* window = nullptr;
    DocumentView view;
};

namespace {

using StatePtr = std::shared_ptr<DocumentWindow::State>;

std::string text_or_empty(const char* text) { return text ? text : ""; }

// Decides only navigation and new-window requests. FALSE for any other kind, such as a response
// decision, leaves that decision to WebKit, while TRUE tells WebKit this handler has decided.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* state = static_cast<DocumentWindow::State*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // A request without an address becomes the empty string, which allow_navigation judges like
    // any other.
    std::string uri = text_or_empty(webkit_uri_request_get_uri(request));
    // A new window is never opened, whatever its address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && state->spec.allow_navigation(uri))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<DocumentWindow::State*>(data);
    // Redirect and commit events are dropped, so on_load hears of a load when it starts (finished
    // false) and when it ends (finished true).
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    if (state->spec.on_load)
        state->spec.on_load(state->view, text_or_empty(webkit_web_view_get_uri(view)), event == WEBKIT_LOAD_FINISHED);
}

// Connected to notify::title, so it runs on each title change; a page without a title is passed as
// the empty string.
void title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* state = static_cast<DocumentWindow::State*>(data);
    if (state->spec.on_title) state->spec.on_title(state->view, text_or_empty(webkit_web_view_get_title(view)));
}

// A view that cannot open anything else: no new web views, no dialogs.
GtkWidget* refuse_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
// Returning TRUE marks each alert, confirm or prompt as handled, so no dialog is ever shown.
gboolean refuse_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

// Runs with the state's mutex held by the task that open_window queued. It builds the view and the
// window, wires the handlers to the raw State pointer and starts the load. Any failure before the
// window exists returns its text and leaves state->window null.
Result<void> create_on_ui_thread(const StatePtr& state) {
    // GTK is set up here, on the UI thread, by the first window a process makes; it is cheap
    // once done (the program's own window has done it at start).
    if (!gtk_init_check(nullptr, nullptr) || !gdk_display_get_default()) return fail("cannot open a display");
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (!view) return fail("could not create a web view");
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // print-backgrounds keeps CSS backgrounds in the printed PDF; the other settings disable the
    // inspector and script-opened windows and keep no pages in the back-forward cache.
    g_object_set(settings, "print-backgrounds", TRUE, "enable-developer-extras", FALSE,
                 "javascript-can-open-windows-automatically", FALSE, "enable-page-cache", FALSE, nullptr);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_title(GTK_WINDOW(window), state->spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), state->spec.width, state->spec.height);
    // Both the window's default size and the view's size request take the spec's width and height,
    // which are 1024 by 768 unless the spec sets them.
    gtk_widget_set_size_request(GTK_WIDGET(view), state->spec.width, state->spec.height);
    gtk_widget_set_can_focus(GTK_WIDGET(view), FALSE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The first three handlers get the State so they can reach the spec and the view; the two
    // refusing handlers need no data.
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), state.get());
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), state.get());
    g_signal_connect(view, "notify::title", G_CALLBACK(title_changed), state.get());
    g_signal_connect(view, "create", G_CALLBACK(refuse_create), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(refuse_dialog), nullptr);
    // An offscreen window is realised and laid out but never appears on a screen.
    gtk_widget_show_all(window);
    // Stored before the load starts, so a load or title callback always finds state->view.web_view
    // set.
    state->window = window;
    state->view.web_view = view;
    webkit_web_view_load_uri(view, state->spec.uri.c_str());
    return {};
}

// Marks the state abandoned first, so an open task still queued behind this one creates nothing;
// with no window it stops there. Otherwise it disconnects every handler tied to the State, so no
// callback runs against a window being torn down, stops the load, and destroys the window together
// with the view it contains.
void destroy_on_ui_thread(const StatePtr& state) {
    std::lock_guard lock(state->mutex);
    state->abandoned = true;
    if (!state->window) return;
    g_signal_handlers_disconnect_by_data(state->view.web_view, state.get());
    webkit_web_view_stop_loading(state->view.web_view);
    gtk_widget_destroy(state->window);
    state->window = nullptr;
    state->view.web_view = nullptr;
}

// Bridges the failed and finished signals to a single call of done; answered keeps it to one call
// when a failure is followed by finished.
struct PrintJob {
    std::function<void(PrintOutcome)> done;
    bool answered = false;
};

// A failure answers with ok false and WebKit's message, or an empty text when there is none; the
// finished signal, which WebKit emits after failed, then only releases the operation.
void print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (job->answered) return;
    job->answered = true;
    job->done({false, error && error->message ? error->message : ""});
}

// Reports success only when failed has not already answered.
void print_finished(WebKitPrintOperation* operation, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    if (!job->answered) {
        job->answered = true;
        job->done({true, ""});
    }
    g_object_unref(operation);  // the reference taken when the print started
}

}  // namespace

namespace pdf_printer {

// Fire and forget: with no cancellable and no callback, the script's value and any error it throws
// are dropped. The only failure is a view that is already destroyed.
Result<void> evaluate_script(DocumentView& view, const std::string& script) {
    if (!view.web_view) return fail("the document view is gone");
    webkit_web_view_evaluate_javascript(view.web_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return {};
}

// Sets up GTK's file printer to write a PDF at the file URI of pdf, on portrait A4 at 100 percent
// with the margins in millimetres, then starts a print that shows no dialog.
Result<void> print_to_pdf(DocumentView& view, const std::filesystem::path& pdf, const PageMargins& margins,
                          std::function<void(PrintOutcome)> done) {
    if (!view.web_view) return fail("the document view is gone");
    glib::Error error;
    // g_filename_to_uri fails on a relative path; that failure is returned at once with GLib's
    // message.
    glib::Text uri(g_filename_to_uri(pdf.c_str(), nullptr, glib::out(error)));
    if (!uri) return fail(glib::message(error, "the PDF path gives no file URI"));

    glib::Object<GtkPrintSettings> settings(gtk_print_settings_new());
    // The printer is chosen by the translated name GTK gives its file printer, looked up in the
    // gtk30 domain, so the name matches under any locale.
    gtk_print_settings_set_printer(settings.get(), g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    // The same A4 size and portrait orientation go into both the print settings and the page
    // setup, so the two agree.
    glib::Owned<GtkPaperSize, gtk_paper_size_free> a4(gtk_paper_size_new(GTK_PAPER_NAME_A4));
    gtk_print_settings_set_paper_size(settings.get(), a4.get());
    gtk_print_settings_set_orientation(settings.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_print_settings_set_scale(settings.get(), 100.0);

    glib::Object<GtkPageSetup> setup(gtk_page_setup_new());
    gtk_page_setup_set_paper_size(setup.get(), a4.get());
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup.get(), margins.top, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup.get(), margins.right, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup.get(), margins.bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup.get(), margins.left, GTK_UNIT_MM);

    // The operation starts with one reference, which print_finished releases.
    WebKitPrintOperation* operation = webkit_print_operation_new(view.web_view);
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, setup.get());
    auto* job = new PrintJob{std::move(done)};
    // The failed handler has no destroy notify, because the same job is deleted when the finished
    // handler's closure is destroyed.
    g_signal_connect_data(operation, "failed", G_CALLBACK(print_failed), job, nullptr, GConnectFlags(0));
    g_signal_connect_data(
        operation, "finished", G_CALLBACK(print_finished), job,
        [](gpointer data, GClosure*) { delete static_cast<PrintJob*>(data); }, GConnectFlags(0));
    // Prints with the settings and setup above and returns at once; the outcome arrives through
    // the signals.
    webkit_print_operation_print(operation);
    return {};
}

// Sets abandoned at once under the mutex, so a creation still queued is skipped, then queues the
// destruction; the lambda's copy of state keeps the State alive until destroy_on_ui_thread has
// run.
void close_window(StatePtr state) {
    {
        std::lock_guard lock(state->mutex);
        state->abandoned = true;
    }
    on_ui_thread([state] { destroy_on_ui_thread(state); });
}

// Queues the creation and waits up to wait for its result. The promise is shared so that it
// outlives this call. When the wait runs out, abandoned is set under the mutex, and a task that
// runs later returns without creating a window or setting the promise; for example, a UI thread
// busy longer than a 5000 ms wait gives the caller the timeout text.
Result<StatePtr> open_window(DocumentWindowSpec spec, std::chrono::milliseconds wait) {
    auto state = std::make_shared<DocumentWindow::State>();
    state->spec = std::move(spec);
    auto created = std::make_shared<std::promise<Result<void>>>();
    auto future = created->get_future();
    on_ui_thread([state, created] {
        std::lock_guard lock(state->mutex);
        if (state->abandoned) return;
        created->set_value(create_on_ui_thread(state));
    });
    if (future.wait_for(wait) != std::future_status::ready) {
        std::lock_guard lock(state->mutex);
        state->abandoned = true;
        return fail("the user interface thread did not answer");
    }
    // A failed creation returns its text, and the State, which has no window, is released.
    TRY(future.get());
    return state;
}

}  // namespace pdf_printer

}  // namespace kelvaro::platform
