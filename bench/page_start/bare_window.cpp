// The baselines for the page's start-up: a bare WebKitGTK window of the program's size, timed the
// same way as the real window (the page's first animation frame after the element exists).
// Prints the wall-clock time of that frame (epoch ms) on standard output and the same marks as
// the real window's driver on standard error, then ends.
// Usage: bench-page-start-bare [--late | --static HTML_FILE DIST_DIR SELECTOR [--after-paint] [--warm]]
//   (none):   an empty page.
//   --late:   a script puts a heading into the page 20 ms after it loaded, the way the real page
//             shows its first screen only after a native answer; shows WebKit's own cost of a
//             frame that is not the page's first.
//   --static: HTML_FILE (the page's final markup, without scripts) as kelvaro://app/index.html,
//             its style sheet, logo and other files from DIST_DIR (the built page), read from
//             disk per request; timed to the first frame after SELECTOR exists. What the real
//             window would cost if the screen came as plain markup.
//   --after-paint: timed to the first task after that frame's rendering update (its style,
//             layout and paint done) instead of its animation-frame callback.
//   --warm:   loads the page twice in the same view and times (and marks) only the second
//             load: a plain page in a web process that has already set up its fonts, style
//             and code, as a long-running window has.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "window/paint_watch.h"

namespace {

std::string static_page;  // main thread only
std::string dist_dir;
int loads_left = 1;  // the loads still to come, the last one timed

void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static const char* const names[] = {"started", "redirected", "committed", "finished"};
    if (loads_left == 1) std::fprintf(stderr, "mark %s %.3f\n", names[event], kelvaro::test::epoch_ms());
}

const char* mime_type(std::string_view path) {
    if (path.ends_with(".html")) return "text/html";
    if (path.ends_with(".css")) return "text/css";
    if (path.ends_with(".js")) return "text/javascript";
    if (path.ends_with(".png")) return "image/png";
    if (path.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    gchar* contents = nullptr;
    gsize size = 0;
    if (path == "/" || path == "/index.html") {
        path = "/index.html";
        contents = g_strndup(static_page.data(), static_page.size());
        size = static_page.size();
    } else if (path.find("..") != std::string::npos ||
               !g_file_get_contents((dist_dir + path).c_str(), &contents, &size, nullptr)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), mime_type(path));
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    std::fprintf(stderr, "mark main %.3f\n", kelvaro::test::epoch_ms());
    const std::string_view mode = argc > 1 ? argv[1] : "";
    const bool late = mode == "--late";
    bool after_paint = false;
    bool warm = false;
    bool is_static = mode == "--static" && argc >= 5;
    for (int i = 5; is_static && i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--after-paint") after_paint = true;
        else if (option == "--warm") warm = true;
        else is_static = false;
    }
    if ((!mode.empty() && !late && !is_static)) {
        std::fputs("usage: bench-page-start-bare [--late | --static HTML_FILE DIST_DIR SELECTOR [--after-paint] [--warm]]\n",
                   stderr);
        return 2;
    }
    if (warm) loads_left = 2;
    std::string selector = late ? "#late" : "body";
    if (is_static) {
        gchar* contents = nullptr;
        gsize size = 0;
        if (!g_file_get_contents(argv[2], &contents, &size, nullptr)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        static_page.assign(contents, size);
        g_free(contents);
        dist_dir = argv[3];
        selector = argv[4];
    }
    gtk_init(nullptr, nullptr);
    if (is_static)
        webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "kelvaro", serve, nullptr, nullptr);
    GtkWidget* view = webkit_web_view_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    std::fprintf(stderr, "mark window %.3f\n", kelvaro::test::epoch_ms());
    g_signal_connect(view, "load-changed", G_CALLBACK(mark_load), nullptr);
    kelvaro::test::watch_first_paint(WEBKIT_WEB_VIEW(view), selector,
                                     [view](double at, const kelvaro::test::PageMarks& marks) {
                                         if (--loads_left > 0) {
                                             webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
                                             return;
                                         }
                                         kelvaro::test::print_marks(marks);
                                         std::printf("%.3f\n", at);
                                         std::fflush(stdout);
                                         gtk_main_quit();
                                     },
                                     false, after_paint, warm);
    if (is_static) {
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kelvaro://app/index.html");
    } else {
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                                  late ? "<!doctype html><html><head></head><body><script>setTimeout(() => {"
                                         " document.body.innerHTML = '<h1 id=late>Welcome back</h1>'; }, 20);</script></body></html>"
                                       : "<!doctype html><html><head></head><body></body></html>",
                                  "about:blank");
    }
    gtk_widget_show_all(window);
    gtk_main();
}
