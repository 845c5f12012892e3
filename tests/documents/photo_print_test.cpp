// Photos in printed PDFs: a plain JPEG goes into the file as its own bytes wherever it is shown; a
// JPEG the rule leaves out (Exif data) and a PNG print as the engine prints them; the
// file passes qpdf's check, and its pages look and read as the engine's own print of the document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "documents/render_support.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"
#include "util/base64.h"
#include "util/fs/read_file.h"

namespace kelvaro::test {
namespace {

std::string bytes_of(const std::filesystem::path& path) {
    auto bytes = fs::read_whole_file(path);
    return bytes ? *bytes : std::string();
}

std::string make_picture(const std::filesystem::path& path, const std::string& source) {
    auto made = run_ipc("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1", path.string()});
    EXPECT_EQ(made.exit_code, 0) << source;
    return bytes_of(path);
}

std::string img(const std::string& type, const std::string& bytes, const std::string& style) {
    return "<img style=\"" + style + "\" alt=\"\" src=\"data:" + type + ";base64," + base64::encode(bytes) + "\">";
}

// The pages at 40 dpi in gray, one PGM per page, joined.
std::string pages_in_gray(const std::filesystem::path& pdf, const std::filesystem::path& prefix) {
    run_ipc("/usr/bin/pdftoppm", {"-r", "40", "-gray", pdf.string(), prefix.string()});
    std::string pixels;
    for (int page = 1; page <= 9; ++page) {
        auto bytes = fs::read_whole_file(prefix.string() + "-" + std::to_string(page) + ".pgm");
        if (!bytes) break;
        pixels += *bytes;
    }
    return pixels;
}

TEST(PhotoPrint, plain_jpegs_keep_their_bytes_and_the_pages_look_as_printed_by_the_engine) {
    FakeApp fake{make_temp_dir("photos")};
    const auto folder = fake.paths.root();
    const std::string mandelbrot = make_picture(folder / "a.jpg", "mandelbrot=s=640x480");
    const std::string bars = make_picture(folder / "b.jpg", "smptebars=s=320x240");
    const std::string pattern = make_picture(folder / "c.jpg", "testsrc=s=200x300");
    const std::string png = make_picture(folder / "d.png", "testsrc=s=160x120");
    // Exif data may turn or scale a picture in the engine: such a JPEG prints as the engine does.
    std::string exif = bars;
    const std::string app1("\xFF\xE1\x00\x10" "Exif\0\0" "II*\0\x08\0\0\0", 18);
    exif.insert(2, app1);

    const std::string html =
        "<!doctype html><html><head><style>body{margin:0;font:16px sans-serif}"
        ".box{width:300px;height:120px;overflow:hidden}.box img{width:100%;height:100%;object-fit:cover}</style>"
        "</head><body><p>Photos as shot</p>" +
        img("image/jpeg", mandelbrot, "display:block;width:70%") + img("image/jpeg", mandelbrot, "width:120px") +
        img("image/jpeg", bars, "") + "<div class=\"box\">" + img("image/jpeg", pattern, "") + "</div>" +
        "<p style=\"break-before:page\">Second page</p>" + img("image/jpeg", exif, "width:200px") +
        img("image/png", png, "") + "</body></html>";

    auto render = [&](bool pass_through) {
        documents::RenderOptions options;
        options.pass_jpegs_through = pass_through;
        return on_worker_with_ui(
            [&] { return documents::render_html_to_pdf(fake.app, html, "Tessary", documents::PageMargins{}, options); });
    };
    auto ours = render(true);
    ASSERT_TRUE(ours) << ours.error();
    auto engines = render(false);
    ASSERT_TRUE(engines) << engines.error();
    const auto ours_path = folder / "ours.pdf";
    const auto engines_path = folder / "engines.pdf";
    {
        FILE* a = std::fopen(ours_path.c_str(), "wb");
        std::fwrite(ours->data(), 1, ours->size(), a);
        std::fclose(a);
        FILE* b = std::fopen(engines_path.c_str(), "wb");
        std::fwrite(engines->data(), 1, engines->size(), b);
        std::fclose(b);
    }

    auto check = run_ipc("/usr/bin/qpdf", {"--check", ours_path.string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;

    // The JPEG streams of the file, byte for byte: the three plain photos and nothing else.
    std::filesystem::create_directory(folder / "out");
    run_ipc("/usr/bin/pdfimages", {"-j", ours_path.string(), (folder / "out" / "i").string()});
    std::multiset<std::string> jpegs;
    int others = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) {
        if (entry.path().extension() == ".jpg")
            jpegs.insert(bytes_of(entry.path()));
        else
            ++others;
    }
    for (const auto* photo : {&mandelbrot, &bars, &pattern}) EXPECT_GE(jpegs.count(*photo), 1u) << photo->size() << " bytes";
    EXPECT_EQ(jpegs.size(), jpegs.count(mandelbrot) + jpegs.count(bars) + jpegs.count(pattern));
    EXPECT_GE(others, 2);  // the Exif JPEG and the PNG, as the engine encodes them
    EXPECT_LT(ours->size(), engines->size());

    EXPECT_EQ(tool_output("/usr/bin/pdftotext", {"-layout", ours_path.string(), "-"}),
              tool_output("/usr/bin/pdftotext", {"-layout", engines_path.string(), "-"}));
    const std::string ours_pages = pages_in_gray(ours_path, folder / "ours");
    const std::string engines_pages = pages_in_gray(engines_path, folder / "engines");
    ASSERT_EQ(ours_pages.size(), engines_pages.size());
    ASSERT_FALSE(ours_pages.empty());
    long difference = 0;
    for (std::size_t i = 0; i < ours_pages.size(); ++i)
        difference += std::abs(static_cast<unsigned char>(ours_pages[i]) - static_cast<unsigned char>(engines_pages[i]));
    // JPEG decoders round differently; a picture out of place would differ by tens on average.
    EXPECT_LT(static_cast<double>(difference) / static_cast<double>(ours_pages.size()), 1.5);
}

}  // namespace
}  // namespace kelvaro::test
