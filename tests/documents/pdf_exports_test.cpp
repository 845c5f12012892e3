// The documents printed for real under a private display: the guide and Blueprint PDFs keep every
// line of a long script once and in order at their margins, the Tessary paginates with true
// footers and contents, big frames render, the PDF commands answer through the table, and the
// guide e-mail sends one exact request to the loopback double.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "documents/blueprint_document.h"
#include "documents/commands.h"
#include "documents/guide_document.h"
#include "documents/render_support.h"
#include "documents/tessary_export.h"
#include "documents/zip_reader.h"
#include "library/store.h"
#include "production_work/image_fixtures.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"
#include "util/base64.h"
#include "util/fs/read_file.h"

namespace kelvaro::test {
namespace {

namespace fsys = std::filesystem;
using nlohmann::json;

// With page 0 the whole document is extracted; otherwise -f and -l limit it to that one page;
// "-layout" keeps the text where it sits on the page, and "-" sends the text to standard output.
std::string pdf_text(const fsys::path& pdf, int page = 0) {
    std::vector<std::string> args{"-layout"};
    if (page > 0) args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    args.insert(args.end(), {pdf.string(), "-"});
    return tool_output("/usr/bin/pdftotext", args);
}

// Gives -1 when pdfinfo prints no "Pages:" line, so a missing or broken PDF fails the equality
// check instead of throwing from stoi.
int page_count(const fsys::path& pdf) {
    std::smatch match;
    std::string info = tool_output("/usr/bin/pdfinfo", {pdf.string()});
    return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : -1;
}

// Captures the text between "Page size:" and "pts" as printed; gives an empty string when there is
// no match.
std::string page_size(const fsys::path& pdf) {
    std::smatch match;
    std::string info = tool_output("/usr/bin/pdfinfo", {pdf.string()});
    return std::regex_search(info, match, std::regex("Page size:\\s+([0-9.]+ x [0-9.]+) pts")) ? match[1].str() : "";
}

// The numbers of the lines "Line NNN" in reading order.
std::vector<int> numbered_lines(const std::string& text) {
    std::vector<int> found;
    // Exactly three digits are captured, so the script lines must be zero-padded as
    // numbered_script writes them.
    std::regex pattern("Line (\\d{3}) of the script");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(std::stoi((*it)[1]));
    return found;
}

std::string numbered_script(int lines) {
    std::string script;
    for (int i = 1; i <= lines; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Line %03d of the script", i);
        script += (i > 1 ? "\n" : "") + std::string(line);
    }
    return script;
}

struct PdfTest : ::testing::Test {
    SignedInApp signed_in;
    const App& app() const { return signed_in.app(); }
    fsys::path out() const {
        auto folder = signed_in.fake.paths.root() / "out";
        fsys::create_directories(folder);
        return folder;
    }
    Outcome run(std::string_view name, const json& payload) {
        return on_worker_with_ui([&] { return run_command(documents_commands(), app(), name, payload); });
    }
};

TEST_F(PdfTest, guide_and_blueprint_keep_every_script_line_once_in_order) {
    // Fills 1 to 400, the order in which numbered_lines must find them.
    std::vector<int> expected(400);
    for (int i = 0; i < 400; ++i) expected[i] = i + 1;
    // The path has spaces around it, a trailing newline, an upper-case ".PDF" and a nested folder
    // that out() does not create, so the command trims the path, accepts the suffix and creates
    // the folder.
    auto guide = run("download_production_guide_pdf",
                     {{"guideData", {{"title", "Long guide"}, {"full_script", numbered_script(400)}}},
                      {"targetPath", "  " + (out() / "nested" / "guide.PDF").string() + "\n"}});
    ASSERT_TRUE(guide.ok) << guide;
    EXPECT_EQ(guide.text, documents::answer_ok_path(out() / "nested" / "guide.PDF"));
    auto guide_pdf = out() / "nested" / "guide.PDF";
    // An exact match across pages means no line was dropped or repeated at a page break.
    EXPECT_EQ(numbered_lines(pdf_text(guide_pdf)), expected);
    EXPECT_EQ(page_size(guide_pdf), "595 x 842");

    // The Blueprint is given the same 400-line script and must keep it whole too.
    auto blueprint = run("export_blueprint_pdf_to_downloads",
                         {{"targetPath", (out() / "plan.pdf").string()}, {"blueprint", {{"title", "Plan"}, {"full_script", numbered_script(400)}}}});
    ASSERT_TRUE(blueprint.ok) << blueprint;
    EXPECT_EQ(numbered_lines(pdf_text(out() / "plan.pdf")), expected);
    EXPECT_EQ(page_size(out() / "plan.pdf"), "595 x 842");
}

TEST_F(PdfTest, guide_margins_are_printed_at_scale_one) {
    auto outcome = run("download_production_guide_pdf", {{"guideData", {{"title", "Margins"}}}, {"targetPath", (out() / "m.pdf").string()}});
    ASSERT_TRUE(outcome.ok) << outcome;
    // At scale 1 the footer starts at the left margin (0.58 in = 41.76 pt) and the product box,
    // pushed right, ends at the right one (595.28 - 41.76 pt).
    std::string boxes = tool_output("/usr/bin/pdftotext", {"-bbox", (out() / "m.pdf").string(), "-"});
    std::smatch match;
    // Takes xMin of the first word whose text starts with "kel", the start of the footer.
    ASSERT_TRUE(std::regex_search(boxes, match, std::regex("<word xMin=\"([0-9.]+)\"[^>]*>kel"))) << boxes;
    EXPECT_NEAR(std::stod(match[1]), 41.76, 1.0);
    // Takes xMax of the word "Service", the end of the product box, allowing a wider tolerance
    // than for the footer.
    ASSERT_TRUE(std::regex_search(boxes, match, std::regex("xMax=\"([0-9.]+)\"[^>]*>Service</word>"))) << boxes;
    EXPECT_NEAR(std::stod(match[1]), 595.276 - 41.76, 1.5);
}

TEST_F(PdfTest, pdf_commands_refuse_bad_targets_before_rendering) {
    struct {
        const char* command;
        json payload;
        std::string error;
    } cases[] = {
        {"download_production_guide_pdf", {{"guideData", json::object()}, {"targetPath", "   "}}, "Choose where to save the PDF."},
        {"download_production_guide_pdf", {{"guideData", json::object()}, {"targetPath", "/tmp/Guide.pdfx"}}, "Production Guide must be saved as a PDF file."},
        {"download_production_guide_pdf", {{"guideData", json::object()}, {"targetPath", "/tmp/.pdf"}}, "Production Guide must be saved as a PDF file."},
        {"export_blueprint_pdf_to_downloads", {{"targetPath", "/tmp/report.pdf.txt"}, {"blueprint", json::object()}}, "Choose a PDF filename and location."},
        {"export_blueprint_pdf_to_downloads", {{"targetPath", "report.pdf"}, {"blueprint", json::object()}}, "The selected PDF folder is unavailable."},
        {"export_blueprint_pdf_to_downloads", {{"targetPath", "/no/such/folder/report.pdf"}, {"blueprint", json::object()}}, "The selected PDF folder is unavailable."},
    };
    // Only the answer text is checked; similar faults get different messages depending on the
    // command, and unlike the guide PDF the Blueprint refuses a folder that does not exist.
    for (const auto& c : cases) {
        auto outcome = run(c.command, c.payload);
        EXPECT_EQ(outcome.text, c.error) << c.payload.dump();
    }
}

struct TessaryFixture : PdfTest {
    // Frames go in the video's own folder under the storage root, where frame paths must live to
    // be accepted.
    fsys::path frame(const std::string& name, std::string bytes) {
        auto path = signed_in.root() / "videos" / "v1" / name;
        fsys::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Each call appends one video with id "v1"; only the Tessary data, the frames and the
    // thumbnail change between tests.
    void save_video(json tessary, std::vector<json> frames, std::optional<std::string> thumbnail = std::nullopt) {
        LocalVideo video;
        video.video_id = "v1";
        video.display_name = "Demo <video>";
        video.original_filename = video.stored_filename = "demo.mp4";
        video.stored_path = (signed_in.root() / "videos" / "v1" / "demo.mp4").string();
        video.imported_at = "2026-01-01T00:00:00Z";
        video.status = "analyzed";
        video.duration_seconds = 30.5;
        video.tessary = std::move(tessary);
        video.frames = std::move(frames);
        video.thumbnail_path = std::move(thumbnail);
        video.shot_boundaries = {1.5, 4.0};
        // An ASSERT inside this void helper returns only from the helper, not from the calling
        // test.
        auto saved = append_local_video(app(), video);
        ASSERT_TRUE(saved) << saved.error();
    }
};

TEST_F(TessaryFixture, package_paginates_with_true_footers_and_contents) {
    std::string picture = jpeg(plain(320, 180, kBlue));
    auto a = frame("f1.jpg", picture);
    auto b = frame("f2.png", png(plain(320, 180, kRed)));
    json transcript = json::array();
    // Three hundred long lines, each holding a literal "</script>" that must come out as text.
    for (int i = 0; i < 300; ++i) transcript.push_back("Transcript sentence number " + std::to_string(i) + " </script> with enough words to wrap.");
    json tessary = {{"summary", "A short summary"},
                    {"structure", {{{"structure_type", "hook"}, {"start_seconds", 0}, {"end_seconds", 2}, {"description", "Opening"}}}},
                    {"transcript_segments", transcript},
                    {"zz_extra", {{"a", json::object()}}}};
    // The frame at 2 seconds repeats file a, so the archive keeps frames 1 and 3 only; 3725.5 s is
    // 62 min 5.5 s, which names the file "62m05s500", and 1.25 s gives "00m01s250".
    save_video(tessary, {{{"path", a.string()}, {"time_seconds", 1.25}}, {{"path", a.string()}, {"time_seconds", 2}},
                         {{"path", b.string()}, {"time_seconds", 3725.5}}},
               a.string());
    // Unlike a package target, the root folder here drops the ".ZIP" suffix: "My Tessary".
    auto target = out() / "My Tessary.ZIP";
    // The spaces around the target are trimmed before it is used.
    auto outcome = run("export_tessary_assets", {{"videoId", "v1"}, {"targetPath", "  " + target.string() + " "}});
    ASSERT_TRUE(outcome.ok) << outcome;
    // image_count is 2, the number of distinct frame files written.
    EXPECT_EQ(json::parse(outcome.text), (json{{"image_count", 2}, {"ok", true}, {"path", target.string()}}));
    auto entries = read_zip(target);
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"My Tessary/tessary.pdf", "My Tessary/tessary.json", "My Tessary/local-shot-evidence.json",
                                                "My Tessary/source-frame-01-00m01s250.jpg", "My Tessary/source-frame-03-62m05s500.png"}));
    // The evidence JSON has sorted keys, two-space indentation and no trailing newline; 4.0 stays
    // a decimal and 2 stays an integer, as they were given.
    EXPECT_EQ(entries[2].content, "{\n  \"detected_shot_boundaries\": [\n    1.5,\n    4.0\n  ],\n  \"duration_seconds\": 30.5,\n"
                                  "  \"evidence_frame_timestamps\": [\n    1.25,\n    2,\n    3725.5\n  ]\n}");
    // The frame bytes are stored unchanged, not re-encoded.
    EXPECT_EQ(entries[3].content, picture);

    auto pdf = out() / "t.pdf";
    std::ofstream(pdf, std::ios::binary) << entries[0].content;
    int pages = page_count(pdf);
    // The fixture's 300 transcript lines fill twelve pages: the footers run "01 / 12" to "12 / 12".
    ASSERT_EQ(pages, 12);
    EXPECT_EQ(page_size(pdf), "595 x 842");
    // Pads to two digits, so 3 gives "03", as the footers and the contents print it.
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    std::map<std::string, int> chapter_pages;
    // Every page must show its own footer "NN / TT"; from page 2 on, the first page that shows "NN
    // / chapter title" is recorded as that chapter's page.
    for (int page = 1; page <= pages; ++page) {
        std::string text = pdf_text(pdf, page);
        EXPECT_NE(text.find(two(page) + " / " + two(pages)), std::string::npos) << "page " << page;
        const char* names[] = {"Overview & hook", "Scene-by-scene breakdown", "Persuasion & editing", "Reusable tessary",
                               "Transcript & technical notes"};
        for (int chapter = 1; chapter <= 5; ++chapter)
            if (!chapter_pages.contains(two(chapter)) && page > 1 &&
                text.find(two(chapter) + " / " + names[chapter - 1]) != std::string::npos)
                chapter_pages[two(chapter)] = page;
    }
    std::string cover = pdf_text(pdf, 1);
    for (const auto& [chapter, page] : chapter_pages) {
        // A contents line on the cover is the chapter number, its title, then the padded page
        // number at the end of the line.
        std::regex toc(chapter + "\\s+\\S[^\\n]*?\\s" + two(page) + "\\s*\\n");
        EXPECT_TRUE(std::regex_search(cover, toc)) << "chapter " << chapter << " on page " << page << "\n" << cover;
    }
    EXPECT_EQ(chapter_pages.size(), 5u);
    std::string all = pdf_text(pdf);
    // The last transcript line is there and the markup-like text in it and in the title is printed
    // literally.
    EXPECT_NE(all.find("Transcript sentence number 299 </script>"), std::string::npos);
    EXPECT_NE(all.find("Demo <video>"), std::string::npos);
}

TEST_F(TessaryFixture, refusals_leave_an_existing_target_untouched) {
    auto good = frame("good.jpg", jpeg(plain(16, 16)));
    // An empty frame file is refused for its size, the same as an oversized one.
    auto empty = frame("empty.jpg", "");
    auto outside = signed_in.fake.paths.root() / "outside.jpg";
    std::ofstream(outside) << "x";
    struct {
        json frames;
        std::optional<std::string> thumbnail;
        std::string error;
    } cases[] = {
        {{{{"path", empty.string()}}}, std::nullopt, "A Tessary source frame has an invalid size."},
        {{{{"path", outside.string()}}}, std::nullopt, "A Tessary source frame is outside Kelvaro app storage."},
        {{{{"time_seconds", 1}}}, std::nullopt, "A Tessary source frame path is missing."},
        {json::array(), outside.string(), "The Tessary thumbnail is outside Kelvaro app storage."},
    };
    auto target = out() / "keep.zip";
    std::ofstream(target) << "previous";
    for (const auto& c : cases) {
        // The library file is removed before each save, so every case starts with only its own
        // "v1".
        fsys::remove(signed_in.root() / "library.json");
        save_video(json{{"summary", "x"}}, c.frames.get<std::vector<json>>(), c.thumbnail);
        auto outcome = run("export_tessary_assets", {{"videoId", "v1"}, {"targetPath", target.string()}});
        EXPECT_EQ(outcome.text, c.error) << c.frames.dump();
    }
    // An unknown id is refused with its own message.
    EXPECT_EQ(run("export_tessary_assets", {{"videoId", "nope"}, {"targetPath", target.string()}}).text, "Video not found");
    // A bare ".zip" with no name before it is refused as a filename.
    EXPECT_EQ(run("export_tessary_assets", {{"videoId", "v1"}, {"targetPath", (out() / ".zip").string()}}).text,
              "Choose a .zip filename and location.");
    // If the file could not be read, the comparison with "previous" fails.
    auto bytes = fs::read_whole_file(target);
    EXPECT_EQ(bytes ? *bytes : "", "previous");
    (void)good;
}

TEST_F(TessaryFixture, a_frame_of_25_million_bytes_renders) {
    // The pixel values follow x and y, so the picture is not a single color.
    std::string picture = jpeg(make_image(1600, 900, [](auto x, auto y) { return Rgb{std::uint8_t(x), std::uint8_t(y), 90}; }));
    picture.resize(25'000'000, '\0');  // bytes after the end marker are ignored by decoders
    auto big = frame("big.jpg", picture);
    save_video(json{{"summary", "Big frame"}}, {{{"path", big.string()}, {"time_seconds", 0.5}}});
    auto outcome = run("export_tessary_assets", {{"videoId", "v1"}, {"targetPath", (out() / "big.zip").string()}});
    ASSERT_TRUE(outcome.ok) << outcome;
}

TEST_F(PdfTest, guide_email_sends_one_exact_request) {
    // The double listens on loopback and records every request it gets.
    auto service = ServiceDouble::start();
    // A second signed-in app points at the double, so mail goes to it and nowhere else.
    SignedInApp mail(true, service->base_url());
    service->accept_token("mail-token");
    // The session token is stored where the command reads it, and the double is set up to accept
    // the same token.
    ASSERT_TRUE(mail.fake.secrets.write("Kelvaro", "desktop-session", "mail-token"));
    auto send = [&](const json& payload) {
        return on_worker_with_ui([&] { return run_command(documents_commands(), mail.app(), "email_production_guide_pdf", payload); });
    };
    // The address is refused before any request is sent.
    EXPECT_EQ(send({{"guideData", json::object()}, {"recipientEmail", "  nobody  "}}).text, "Enter a valid email address.");
    EXPECT_TRUE(service->requests().empty());

    // The address has a space around it and a trailing tab, and it is trimmed before it is sent.
    auto outcome = send({{"guideData", {{"title", "Launch: Guide"}, {"product_service_name", "Widget"}}}, {"recipientEmail", " me@example.com\t"}});
    ASSERT_TRUE(outcome.ok) << outcome;
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/production-guides/email.php");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer mail-token");
    json body = requests[0].json_body();
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    // nlohmann's object keeps its keys sorted, so this checks which keys exist; the raw-body check
    // below shows they are also sent in that order.
    EXPECT_EQ(keys, (std::vector<std::string>{"filename", "pdf_base64", "product_service_name", "product_service_url", "recipient_email", "title"}));
    // "Launch: Guide" loses its colon in the filename, which also gets a " - Shoot It Myself.pdf"
    // ending.
    EXPECT_TRUE(requests[0].body.starts_with("{\"filename\":\"Launch Guide - Shoot It Myself.pdf\",\"pdf_base64\":\""));
    EXPECT_EQ(body["recipient_email"], "me@example.com");
    auto pdf = base64::decode(body["pdf_base64"].get<std::string>());
    ASSERT_TRUE(pdf);
    auto path = mail.fake.paths.root() / "mailed.pdf";
    std::ofstream(path, std::ios::binary) << *pdf;
    EXPECT_EQ(page_count(path), 1);

    // A scripted 500 reply gives a message, and the command returns that message as its answer.
    service->script("POST", "/production-guides/email.php", ScriptedReply::json(500, {{"error", "mail_down"}, {"message", "Mail is down."}}));
    EXPECT_EQ(send({{"guideData", json::object()}, {"recipientEmail", "me@example.com"}}).text, "Mail is down.");

    // Without a stored session the command stops before any request, so the count stays at two:
    // the success and the 500.
    ASSERT_TRUE(mail.fake.secrets.remove("Kelvaro", "desktop-session"));
    EXPECT_EQ(send({{"guideData", json::object()}, {"recipientEmail", "me@example.com"}}).text, "No desktop session is stored. Sign in again.");
    EXPECT_EQ(service->requests().size(), 2u);
    // The scratch folder is empty again after all four sends.
    EXPECT_TRUE(fsys::is_empty(*mail.fake.paths.scratch_root()));
}

TEST(IpcPdf, kelvaro_ipc_prints_a_guide_with_its_own_main_loop) {
    auto target = make_temp_dir("ipc") / "g.pdf";
    json args = {{"guideData", {{"title", "From the terminal"}}}, {"targetPath", target.string()}};
    // The separate IPC program takes the command name and the JSON arguments; its standard output
    // must be the same answer the command table gives.
    auto run = run_ipc(KELVARO_IPC, {"download_production_guide_pdf", args.dump()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(run.out, documents::answer_ok_path(target));
    EXPECT_EQ(page_count(target), 1);
    EXPECT_NE(pdf_text(target).find("terminal"), std::string::npos) << pdf_text(target);
}

}  // namespace
}  // namespace kelvaro::test
