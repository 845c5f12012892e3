// The UI thread's side of the document windows that needs GLib alone: which thread is the UI
// thread, kelvaro-ipc's main loop, and file: URIs.
#include <glib.h>

#include <thread>

#include "platform/glib/owned.h"
#include "platform/pdf/document_window.h"
#include "platform/pdf/ui_thread.h"

namespace kelvaro::platform {

bool is_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

void run_ui_loop_until(const std::function<void()>& wait) {
    // The display is opened by the first document window (the printer module initialises GTK
    // on this thread), so commands that make none never load GTK.
    glib::Owned<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
    std::thread waiter([&, quit = loop.get()] {
        wait();
        on_ui_thread([quit] { g_main_loop_quit(quit); });
    });
    g_main_loop_run(loop.get());
    waiter.join();
}

Result<std::string> file_uri(const std::filesystem::path& path) {
    glib::Error error;
    glib::Text uri(g_filename_to_uri(path.c_str(), nullptr, glib::out(error)));
    if (!uri) return fail(glib::message(error, "no file URI"));
    return std::string(uri.get());
}

}  // namespace kelvaro::platform
