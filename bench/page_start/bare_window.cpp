// The baseline for the page's start-up: a bare WebKitGTK window of the program's size loading an
// empty page, timed the same way as the real window (the page's first animation frame after the
// element exists). Prints the wall-clock time of that frame (epoch ms) on standard output and the
// same marks as the real window's driver on standard error, then ends.
// Usage: bench-page-start-bare [--late]
//   --late: a script puts a heading into the page 20 ms after it loaded, the way the real page
//           shows its first screen only after a native answer; shows WebKit's own cost of a
//           frame that is not the page's first.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "window/paint_watch.h"

namespace {

void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static const char* const names[] = {"started", "redirected", "committed", "finished"};
    std::fprintf(stderr, "mark %s %.3f\n", names[event], kelvaro::test::epoch_ms());
}

}  // namespace

int main(int argc, char** argv) {
    std::fprintf(stderr, "mark main %.3f\n", kelvaro::test::epoch_ms());
    const bool late = argc > 1 && std::string_view(argv[1]) == "--late";
    gtk_init(nullptr, nullptr);
    GtkWidget* view = webkit_web_view_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    std::fprintf(stderr, "mark window %.3f\n", kelvaro::test::epoch_ms());
    g_signal_connect(view, "load-changed", G_CALLBACK(mark_load), nullptr);
    kelvaro::test::watch_first_paint(
        WEBKIT_WEB_VIEW(view), late ? "#late" : "body", [](double at, const kelvaro::test::PageMarks& marks) {
            std::fprintf(stderr, "mark page-navigation %.3f\nmark page-inserted %.3f\nmark page-frame %.3f\n",
                         marks.navigation, marks.inserted, marks.frame);
            std::printf("%.3f\n", at);
            std::fflush(stdout);
            gtk_main_quit();
        });
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              late ? "<!doctype html><html><head></head><body><script>setTimeout(() => {"
                                     " document.body.innerHTML = '<h1 id=late>Welcome back</h1>'; }, 20);</script></body></html>"
                                   : "<!doctype html><html><head></head><body></body></html>",
                              "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
}
