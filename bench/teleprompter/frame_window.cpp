// A bare WebKitGTK window of the program's size that loads one bench page and waits for it to
// report: the page puts "done:" followed by its JSON figures into its title, which is printed
// on standard output. Ends with status 1 when the page does not report in time.
// Usage: bench-teleprompter-window PAGE_HTML_FILE TIMEOUT_SECONDS
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

int status = 1;

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
    const gchar* title = webkit_web_view_get_title(view);
    if (title == nullptr) return;
    const std::string_view text = title;
    if (!text.starts_with("done:")) return;
    std::printf("%s\n", title + 5);
    std::fflush(stdout);
    status = 0;
    gtk_main_quit();
}

gboolean on_timeout(gpointer) {
    std::fputs("the bench page did not report in time\n", stderr);
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench-teleprompter-window PAGE_HTML_FILE TIMEOUT_SECONDS\n", stderr);
        return 2;
    }
    gchar* page = nullptr;
    if (!g_file_get_contents(argv[1], &page, nullptr, nullptr)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    gtk_init(nullptr, nullptr);
    GtkWidget* view = webkit_web_view_new();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_title), nullptr);
    g_timeout_add_seconds(static_cast<guint>(std::atoi(argv[2])), on_timeout, nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
    g_free(page);
    gtk_widget_show_all(window);
    gtk_main();
    return status;
}
