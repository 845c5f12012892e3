// Test driver around the program's real start-up: runs kelvaro's run() with the embedded
// page, waits for the page, runs the script given as the first argument (the body of an
// async function) in it, prints {"title": window title, "result": ...} on standard output and
// closes the window, so the process ends the way the program does when the user closes it.
// With a second argument "allow" or "deny", WebKit's mock camera and microphone stand in for
// real devices, every capture prompt is answered so, and "prompts" counts the prompts.
// Built with the tests only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "config/embedded_frontend.h"
#include "platform/shell/shell.h"

namespace {

std::string script_body;
std::string capture_answer;
int prompts = 0;
GtkWindow* main_window = nullptr;

void print_and_close(const std::string& result_json) {
    nlohmann::json out = {{"title", gtk_window_get_title(main_window)}, {"result", nlohmann::json::parse(result_json)}, {"prompts", prompts}};
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
    gtk_widget_destroy(GTK_WIDGET(main_window));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    std::string wrapped = "try { return JSON.stringify({ok: true, value: await (async () => { " + script_body +
                          " })() ?? null}); } catch (e) { return JSON.stringify({ok: false, error: String(e)}); }";
    webkit_web_view_call_async_javascript_function(
        view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            std::string text = "{\"ok\":false,\"error\":\"script failed\"}";
            if (value) {
                char* json = jsc_value_to_string(value);
                text = json;
                g_free(json);
                g_object_unref(value);
            } else {
                g_error_free(error);
            }
            print_and_close(text);
        },
        nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    script_body = argc > 1 ? argv[1] : "return null;";
    kelvaro::StartOptions options{kelvaro::config::embedded_frontend(), kelvaro::config::window_icon_png(), {}};
    capture_answer = argc > 2 ? argv[2] : "";
    if (!capture_answer.empty()) {
        options.seams.answer_capture = [](bool) {
            ++prompts;
            return capture_answer == "allow";
        };
    }
    options.on_window = [](kelvaro::shell::MainWindow& window) {
        main_window = window.window();
        g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(on_load_changed), nullptr);
    };
    kelvaro::run(options);
}
