// kelvaro-test-window: the program's real start-up (kelvaro's run() with the embedded page, the
// real command table, folders and Secret Service) with the test build's seams, for tests and
// benchmarks that use the real window. Built with the tests only.
//
//   kelvaro-test-window [--api-base URL] [--automation] [--dialog-answer FILE]
//                       [--paint SELECTOR [--markup FILE]] [--font-family STACK]
//                       [--capture allow|deny]
//   --api-base URL       the service's API base URL (the loopback double) instead of the build's
//   --automation         the window can be driven by WebKitWebDriver, which starts the program
//                        with this flag; the program ends when the session is deleted
//   --dialog-answer FILE the open and save dialogs answer with the JSON in FILE (a path, a list
//                        of paths, or null), read when the dialog opens, instead of asking
//   --paint SELECTOR     prints the wall-clock time (epoch ms) of the page's first animation
//                        frame after an element matching SELECTOR exists, and closes the window
//   --markup FILE        with --paint: writes the document's markup at that frame to FILE (the
//                        start-up benchmark's static references are made from it)
//   --font-family STACK  a user style sheet sets that font stack on every element, for the
//                        start-up benchmark's what-if figure (what the page's own stack costs)
//   --capture allow|deny WebKit's mock camera and microphone stand in for real devices, and
//                        every capture prompt is answered so instead of asking
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "config/embedded_frontend.h"
#include "platform/shell/shell.h"
#include "window/automation.h"
#include "window/paint_watch.h"

namespace {

struct Options {
    std::string api_base;
    bool automation = false;
    std::string dialog_answer;
    std::string paint_selector;
    std::string font_family;
    std::string markup_file;
    std::string capture;
};

Options options;  // read by the window hooks, set once before the start-up

// The dialog's answer as the test left it in the file: a path, a list of paths, or null.
kelvaro::Result<std::string> dialog_answer(bool) {
    std::ifstream in(options.dialog_answer, std::ios::binary);
    if (!in) return kelvaro::fail("the test left no dialog answer in " + options.dialog_answer);
    std::ostringstream text;
    text << in.rdbuf();
    auto value = nlohmann::json::parse(text.str(), nullptr, false);
    bool paths = value.is_array();
    for (const auto& item : value.is_array() ? value : nlohmann::json::array()) paths = paths && item.is_string();
    if (!value.is_null() && !value.is_string() && !paths)
        return kelvaro::fail("the dialog answer in " + options.dialog_answer + " is not a path, a list of paths or null");
    return value.dump();
}

void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static const char* const names[] = {"started", "redirected", "committed", "finished"};
    std::fprintf(stderr, "mark %s %.3f\n", names[event], kelvaro::test::epoch_ms());
}

void add_font_sheet(WebKitWebView* view) {
    std::string css = "* { font-family: " + options.font_family + " !important; }";
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(view), sheet);
    webkit_user_style_sheet_unref(sheet);
}

void watch_paint(kelvaro::shell::MainWindow& window) {
    // Where the time went, for a person reading the benchmark: on standard error.
    std::fprintf(stderr, "mark window %.3f\n", kelvaro::test::epoch_ms());
    static GtkWindow* toplevel = window.window();
    g_signal_connect(window.web_view(), "load-changed", G_CALLBACK(mark_load), nullptr);
    kelvaro::test::watch_first_paint(window.web_view(), options.paint_selector,
                                     [](double at, const kelvaro::test::PageMarks& marks) {
                                         kelvaro::test::print_marks(marks);
                                         if (!options.markup_file.empty())
                                             std::ofstream(options.markup_file, std::ios::binary) << marks.markup;
                                         std::printf("%.3f\n", at);
                                         std::fflush(stdout);
                                         gtk_widget_destroy(GTK_WIDGET(toplevel));
                                     },
                                     !options.markup_file.empty());
}

}  // namespace

int main(int argc, char** argv) {
    const double started = kelvaro::test::epoch_ms();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--api-base" && has_value) options.api_base = argv[++i];
        else if (arg == "--automation") options.automation = true;
        else if (arg == "--dialog-answer" && has_value) options.dialog_answer = argv[++i];
        else if (arg == "--paint" && has_value) options.paint_selector = argv[++i];
        else if (arg == "--font-family" && has_value) options.font_family = argv[++i];
        else if (arg == "--markup" && has_value) options.markup_file = argv[++i];
        else if (arg == "--capture" && has_value && (std::string(argv[i + 1]) == "allow" || std::string(argv[i + 1]) == "deny"))
            options.capture = argv[++i];
        else {
            std::fputs("usage: kelvaro-test-window [--api-base URL] [--automation] [--dialog-answer FILE]"
                       " [--paint SELECTOR [--markup FILE]] [--font-family STACK] [--capture allow|deny]\n",
                       stderr);
            return 2;
        }
    }
    if (!options.paint_selector.empty()) std::fprintf(stderr, "mark main %.3f\n", started);

    kelvaro::StartOptions start{kelvaro::config::embedded_frontend(), kelvaro::config::window_icon_png(), {}};
    start.api_base_url = options.api_base;
    if (options.automation) start.seams.make_view = kelvaro::test::make_automated_view;
    if (!options.dialog_answer.empty()) start.seams.answer_dialog = dialog_answer;
    if (!options.capture.empty()) start.seams.answer_capture = [](bool) { return options.capture == "allow"; };
    start.on_window = [](kelvaro::shell::MainWindow& window) {
        if (!options.font_family.empty()) add_font_sheet(window.web_view());
        if (!options.paint_selector.empty()) watch_paint(window);
    };
    kelvaro::run(start);
}
