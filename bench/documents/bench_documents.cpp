// The documents benchmark program, run by bench/documents/run (never as a timed test).
//
//   bench-documents warm JPEG_DIR ROUNDS     a 20-page document with the 40 JPEGs of JPEG_DIR in the
//                                            guide's style: after one warm-up of each, ROUNDS
//                                            interleaved pairs of render_html_to_pdf and a bare
//                                            WebKitGTK print of the same HTML; one line per print:
//                                            "kelvaro|bare SECONDS PDF_BYTES"
//   bench-documents guide-html OUT_HTML      writes the HTML of a one-page guide
//   bench-documents bare-once HTML OUT_PDF   a bare print of HTML in this fresh process
//
// The bare print is what a program gets from WebKitGTK without the renderer: an offscreen view,
// load_html, the load to its end, one print operation to a file with the same page setup.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "documents/guide_document.h"
#include "documents/pdf_renderer.h"
#include "platform/pdf/document_window.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"
#include "util/image/data_url.h"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

// The guide's margins, so both prints lay out the same pages.
constexpr kelvaro::documents::PageMargins kMargins{13.97, 14.732, 13.97, 14.732};

std::string read_all(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_all(const fsys::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

nlohmann::json one_page_guide() {
    return {{"title", "Launch guide"},
            {"product_service_name", "Widget"},
            {"product_service_url", "https://example.com/widget"},
            {"full_script", "Open on the product.\nShow it in use.\nClose with the offer."}};
}

// The guide's own head (its style sheet), then 20 sections of two photos each, one per page.
std::string photo_document(const fsys::path& folder) {
    std::vector<fsys::path> photos;
    for (const auto& entry : fsys::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
    std::sort(photos.begin(), photos.end());
    std::string guide = kelvaro::documents::production_guide_html(one_page_guide());
    std::string head = guide.substr(0, guide.find("<body"));
    std::string html = head + "<body>";
    for (std::size_t section = 0; section < 20; ++section) {
        html += "<section class=\"card\" style=\"break-after: page\"><div class=\"section-head\"><span class=\"section-num\">" +
                std::to_string(section + 1) + "</span><h2>Scene " + std::to_string(section + 1) +
                "</h2></div><p>Two takes of the scene, as shot.</p>";
        for (std::size_t take = 0; take < 2; ++take) {
            const auto& photo = photos.at((section * 2 + take) % photos.size());
            html += "<img style=\"display:block;width:72%;margin:4mm auto\" alt=\"\" src=\"" +
                    kelvaro::image::data_url("image/jpeg", read_all(photo)) + "\">";
        }
        html += "</section>";
    }
    return html + "</body></html>";
}

// Runs `job` on the UI thread and waits for what it hands to `done`.
struct BarePrint {
    std::promise<bool> finished;
    fsys::path pdf;
    std::string html;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
};

void bare_print_finished(WebKitPrintOperation* operation, gpointer data) {
    auto* job = static_cast<BarePrint*>(data);
    gtk_widget_destroy(job->window);
    g_object_unref(operation);
    job->finished.set_value(true);
}

void bare_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
    std::fprintf(stderr, "bare print failed: %s\n", error ? error->message : "");
}

void bare_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* job = static_cast<BarePrint*>(data);
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, g_dgettext("gtk30", "Print to File"));
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree gchar* uri = g_filename_to_uri(job->pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_print_settings_set_paper_size(settings, a4);
    g_autoptr(GtkPageSetup) setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_page_setup_set_top_margin(setup, kMargins.top, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, kMargins.right, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, kMargins.bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, kMargins.left, GTK_UNIT_MM);
    gtk_paper_size_free(a4);
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, setup);
    g_signal_connect(operation, "failed", G_CALLBACK(bare_print_failed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(bare_print_finished), job);
    webkit_print_operation_print(operation);
}

gboolean start_bare_print(gpointer data) {
    auto* job = static_cast<BarePrint*>(data);
    job->view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_object_set(webkit_web_view_get_settings(job->view), "print-backgrounds", TRUE, nullptr);
    job->window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(job->window), 1024, 768);
    gtk_widget_set_size_request(GTK_WIDGET(job->view), 1024, 768);
    gtk_container_add(GTK_CONTAINER(job->window), GTK_WIDGET(job->view));
    gtk_widget_show_all(job->window);
    g_signal_connect(job->view, "load-changed", G_CALLBACK(bare_loaded), job);
    webkit_web_view_load_html(job->view, job->html.c_str(), "file:///");
    return G_SOURCE_REMOVE;
}

// From a thread other than the UI thread: one bare print, its seconds.
double bare_print(const std::string& html, const fsys::path& pdf) {
    BarePrint job;
    job.html = html;
    job.pdf = pdf;
    auto done = job.finished.get_future();
    auto start = Clock::now();
    g_idle_add(start_bare_print, &job);
    done.wait();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uintmax_t size_or_zero(const fsys::path& path) {
    std::error_code error;
    auto size = fsys::file_size(path, error);
    return error ? 0 : size;
}

int warm(const fsys::path& photos, int rounds) {
    kelvaro::test::FakeApp fake{kelvaro::test::make_temp_dir("bench-documents")};
    std::string html = photo_document(photos);
    const fsys::path bare_pdf = fake.paths.root() / "bare.pdf";
    int failures = 0;
    kelvaro::platform::run_ui_loop_until([&] {
        auto ours = [&](bool report) {
            auto start = Clock::now();
            auto pdf = kelvaro::documents::render_html_to_pdf(fake.app, html, "Production Guide", kMargins);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!pdf) {
                std::fprintf(stderr, "render failed: %s\n", pdf.error().c_str());
                ++failures;
                return;
            }
            if (report) std::printf("kelvaro %.3f %zu\n", seconds, pdf->size());
        };
        auto bare = [&](bool report) {
            fsys::remove(bare_pdf);
            double seconds = bare_print(html, bare_pdf);
            if (report) std::printf("bare %.3f %ju\n", seconds, size_or_zero(bare_pdf));
        };
        ours(false);
        bare(false);
        for (int round = 0; round < rounds; ++round) {
            // Alternate which goes first, so neither always follows the other's clean-up.
            if (round % 2 == 0) {
                ours(true);
                bare(true);
            } else {
                bare(true);
                ours(true);
            }
            std::fflush(stdout);
        }
    });
    return failures == 0 ? 0 : 1;
}

int bare_once(const fsys::path& html_file, const fsys::path& pdf) {
    std::string html = read_all(html_file);
    kelvaro::platform::run_ui_loop_until([&] { bare_print(html, pdf); });
    return size_or_zero(pdf) > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "warm") return warm(args[1], std::stoi(args[2]));
    if (args.size() == 2 && args[0] == "guide-html") {
        write_all(args[1], kelvaro::documents::production_guide_html(one_page_guide()));
        return 0;
    }
    if (args.size() == 3 && args[0] == "bare-once") return bare_once(args[1], args[2]);
    std::fputs("usage: bench-documents warm JPEG_DIR ROUNDS | guide-html OUT_HTML | bare-once HTML OUT_PDF\n", stderr);
    return 2;
}
