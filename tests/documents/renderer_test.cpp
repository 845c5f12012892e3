// The PDF renderer in a real hidden WebKitGTK window under a private display: readiness and
// error markers, images, refused navigations, concurrency, and the private work folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "documents/render_support.h"
#include "support/fake_platform.h"
#include "util/fs/read_file.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using documents::PageMargins;
using documents::render_html_to_pdf;
using namespace std::chrono_literals;

// Gives an empty string when the file cannot be read, so a missing diagnostic fails the
// starts_with check below instead of stopping the test.
std::string read_text(const std::filesystem::path& path) {
    auto bytes = fs::read_whole_file(path);
    return bytes ? *bytes : std::string();
}

constexpr PageMargins kNoMargins{};

// Each test gets a new FakeApp in its own temporary folder, so the scratch and cache folders start
// empty and work_folders can expect zero.
struct RendererTest : ::testing::Test {
    FakeApp fake{make_temp_dir("render")};
    // Both accessors dereference the optional paths without checking them; these tests rely on
    // FakeApp providing a scratch root and a cache folder.
    std::filesystem::path scratch() const { return *fake.paths.scratch_root(); }
    std::filesystem::path cache() const { return *fake.paths.cache_dir(); }

    // "Blueprint" is the document name passed to the renderer, and it reappears in every failure
    // text the tests compare, as in "Could not create Blueprint PDF: ".
    Result<std::string> render(std::string html, documents::RenderOptions options = {}) {
        return on_worker_with_ui([&] { return render_html_to_pdf(fake.app, html, "Blueprint", kNoMargins, options); });
    }
    // text_of and info_of both write to the same out.pdf under the root, so each call replaces the
    // last file; use each result before making the next call.
    std::string text_of(const std::string& pdf) {
        auto path = write_pdf(fake.paths.root(), pdf);
        return tool_output("/usr/bin/pdftotext", {"-layout", path.string(), "-"});
    }
    std::string info_of(const std::string& pdf) {
        auto path = write_pdf(fake.paths.root(), pdf);
        return tool_output("/usr/bin/pdfinfo", {path.string()});
    }
    // The error_code overload makes a missing scratch folder count as zero instead of throwing, so
    // zero means either no folder or an empty one.
    std::size_t work_folders() const {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(scratch(), error)) {
            (void)entry;
            ++count;
        }
        return count;
    }
};

TEST_F(RendererTest, prints_a_simple_document_and_removes_its_work_folder) {
    auto pdf = render("<!doctype html><html><head><title>Own title</title></head><body><p>Hello printed world</p></body></html>");
    ASSERT_TRUE(pdf) << pdf.error();
    EXPECT_TRUE(pdf->starts_with("%PDF-"));
    EXPECT_NE(text_of(*pdf).find("Hello printed world"), std::string::npos);
    // The PDF is titled after the document, not after the marker that started its print.
    EXPECT_NE(info_of(*pdf).find("Title:           Own title\n"), std::string::npos) << info_of(*pdf);
    // The per-render work folder must be gone once a print succeeds.
    EXPECT_EQ(work_folders(), 0u);
}

// Failures must read "Could not create Blueprint PDF: <failure> Diagnostic folder: <path>"; for
// example, Error('Layout broke') gives a prefix of "Could not create Blueprint PDF: Layout broke",
// and an empty message leaves nothing between the colon and the folder marker.
TEST_F(RendererTest, page_failures_become_the_renderer_text_and_keep_a_diagnostic) {
    struct Case {
        const char* name;
        std::string script;
        std::string failure;
    } cases[] = {
        {"empty error marker", "document.title = 'x'; throw {message: ''};", ""},
        {"thrown error", "throw new Error('Layout broke');", "Layout broke"},
        // The engine's own text for a picture it cannot decode.
        {"broken image", "document.body.innerHTML = '<img src=\"data:image/png;base64,AAAA\">';", "Loading error."},
        // A 1 x 1 PNG that decodes, drawn at three pixels per CSS pixel: natural width 0.
        {"decoded image of width 0",
         "document.body.innerHTML = '<img srcset=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg== 3x\">';",
         "A document image could not load."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case script becomes the body of an async prepareTessaryPdf, so a throw inside it
        // comes back as a rejected promise rather than as an exception at script load.
        std::string html = "<!doctype html><html><body><p>x</p><script>window.prepareTessaryPdf = async () => {" +
                           c.script + "};</script></body></html>";
        auto pdf = render(html);
        ASSERT_FALSE(pdf);
        const std::string& text = pdf.error();
        EXPECT_TRUE(text.starts_with("Could not create Blueprint PDF: ")) << text;
        auto at = text.find(" Diagnostic folder: ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(0, at), "Could not create Blueprint PDF: " + c.failure);
        // The folder path is everything after the marker, up to the end of the text.
        std::filesystem::path folder = text.substr(at + std::string(" Diagnostic folder: ").size());
        EXPECT_EQ(folder.parent_path(), cache());
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Only the owner's read, write and search bits may be set on the diagnostic folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        auto diagnostic = read_text(folder / "diagnostic.txt");
        EXPECT_TRUE(diagnostic.starts_with("Document: Blueprint\nRenderer: WebView2 PrintToPdf\nFailure: ")) << diagnostic;
        // The diagnostic folder holds exactly one entry, the diagnostic.txt read above.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
        // The work folder is removed on failure too, not only after a successful print.
        EXPECT_EQ(work_folders(), 0u);
    }
}

TEST_F(RendererTest, a_doubled_ready_marker_prints_once) {
    // The page sets the ready marker again in later tasks, so the window sees it a second time
    // while the first print runs (titles set within one task reach it as one change); the
    // renderer's print hook counts the print operations it starts.
    std::string html = "<!doctype html><html><body><p>Once</p><script>"
                       "var repeated = false; new MutationObserver(() => { if (!repeated && document.title.startsWith('kv-pdf-ready-')) { repeated = true; const t = document.title; setTimeout(() => { document.title = 'other'; setTimeout(() => { document.title = t; }, 0); }, 0); } })"
                       ".observe(document.querySelector('head') || document.documentElement, {subtree: true, childList: true, characterData: true});"
                       "</script></body></html>";
    // Atomic, so the print hook may run on a thread other than the one that reads the count.
    std::atomic<int> prints{0};
    // Only the hook is set; every other option keeps its default value.
    auto pdf = render(html, {.on_print_started = [&] { prints += 1; }});
    ASSERT_TRUE(pdf) << pdf.error();
    // The ready marker arrives twice but starts exactly one print.
    EXPECT_EQ(prints.load(), 1);
    EXPECT_NE(text_of(*pdf).find("Once"), std::string::npos);
}

TEST_F(RendererTest, a_page_that_never_signals_times_out) {
    std::string html = "<!doctype html><html><body><script>window.prepareTessaryPdf = () => new Promise(() => {});</script></body></html>";
    // Long enough for a loaded machine to open the window; the page itself never finishes.
    auto pdf = render(html, {.timeout = 15s, .on_print_started = {}});
    ASSERT_FALSE(pdf);
    // Only the start is compared, because the diagnostic folder path follows it; the failure text
    // ends at "channel", and the " Diagnostic folder: " marker comes right after.
    EXPECT_TRUE(pdf.error().starts_with("Could not create Blueprint PDF: In-app PDF generation did not finish within 90 "
                                        "seconds: timed out waiting on channel Diagnostic folder: "))
        << pdf.error();
    // A timed-out render must not leave its work folder behind either.
    EXPECT_EQ(work_folders(), 0u);
}

// If any of these navigations had replaced the document, the "handler:" text would not be in the
// print; the 50 ms wait gives them time to take effect before the page reports it is ready.
TEST_F(RendererTest, navigations_away_from_the_document_are_refused_and_no_command_is_reachable) {
    // Each attempt leaves the document in place; the printed text shows what the page saw.
    std::string html = "<!doctype html><html><body><p id=out>start</p><script>"
                       "window.prepareTessaryPdf = async () => {"
                       "  const out = document.getElementById('out');"
                       "  out.textContent = 'handler:' + String(!!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kelvaro));"
                       "  location.href = 'about:srcdoc'; location.href = '?query'; location.hash = '#frag'; location.href = 'https://example.com/';"
                       "  window.open('https://example.com/');"
                       "  await new Promise(r => setTimeout(r, 50));"
                       "};</script></body></html>";
    auto pdf = render(html);
    ASSERT_TRUE(pdf) << pdf.error();
    // "handler:false" means the page could not see a kelvaro message handler.
    EXPECT_NE(text_of(*pdf).find("handler:false"), std::string::npos) << text_of(*pdf);
}

// One render runs on a std::async thread and the other on the worker that run_ui_loop_until
// starts; other.get() blocks only that worker, while the UI loop keeps serving both windows.
TEST_F(RendererTest, two_renders_at_once_each_print_their_own_document) {
    std::optional<Result<std::string>> first, second;
    platform::run_ui_loop_until([&] {
        auto other = std::async(std::launch::async, [&] {
            return render_html_to_pdf(fake.app, "<!doctype html><p>First document</p>", "Blueprint", kNoMargins);
        });
        second.emplace(render_html_to_pdf(fake.app, "<!doctype html><p>Second document</p>", "Blueprint", kNoMargins));
        first.emplace(other.get());
    });
    ASSERT_TRUE(*first) << first->error();
    ASSERT_TRUE(*second) << second->error();
    EXPECT_NE(text_of(**first).find("First document"), std::string::npos);
    // The first PDF must not contain the second document's text, which shows the two renders did
    // not swap or mix their pages.
    EXPECT_EQ(text_of(**first).find("Second document"), std::string::npos);
    EXPECT_NE(text_of(**second).find("Second document"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro::test
