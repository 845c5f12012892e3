// The printed documents read back from their PDFs: every document the program prints, made from
// records the real stores saved and the page's own document builders, is titled after itself
// and has no two words over each other; every character printed extracts as itself.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "documents/commands.h"
#include "documents/render_support.h"
#include "documents/tessary_document.h"
#include "documents/zip_reader.h"
#include "library/store.h"
#include "production/commands.h"
#include "production_work/image_fixtures.h"
#include "records/local_video.h"
#include "support/signed_in_app.h"
#include "util/fs/read_file.h"

namespace kelvaro::test {
namespace {

namespace fsys = std::filesystem;
using nlohmann::json;

struct Word {
    double x_min, y_min, x_max, y_max;
    std::string text;
};

// The words of each page, as pdftotext boxes them.
std::vector<std::vector<Word>> page_words(const fsys::path& pdf) {
    std::string boxes = tool_output("/usr/bin/pdftotext", {"-bbox", pdf.string(), "-"});
    std::vector<std::vector<Word>> pages;
    std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::size_t at = 0;
    while ((at = boxes.find("<page ", at)) != std::string::npos) {
        std::size_t end = boxes.find("</page>", at);
        std::string page = boxes.substr(at, end - at);
        pages.emplace_back();
        for (auto it = std::sregex_iterator(page.begin(), page.end(), word); it != std::sregex_iterator(); ++it)
            pages.back().push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
        at = end;
    }
    return pages;
}

// pdftotext's word boxes are exact across, but for the Type 3 fonts the guide's Inter prints as
// they stand some 2.8 times the type size tall, with the baseline at 0.95 / 1.3 of the height
// (poppler's ascent and descent for a font that names neither): plain box intersection would
// join every pair of neighbouring lines. So two words overlap when they share more than 1 pt
// across (less is a kerned pair that pdftotext split) and their baselines lie closer than a
// third of the shorter box's height (about the type size for those fonts).
std::vector<std::string> overlapping_words(const fsys::path& pdf) {
    std::vector<std::string> found;
    auto baseline = [](const Word& w) { return w.y_min + (w.y_max - w.y_min) * 0.95 / 1.3; };
    auto pages = page_words(pdf);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const auto& words = pages[page];
        for (std::size_t i = 0; i < words.size(); ++i)
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const Word& a = words[i];
                const Word& b = words[j];
                double across = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
                double height = std::min(a.y_max - a.y_min, b.y_max - b.y_min);
                if (across > 1.0 && std::abs(baseline(a) - baseline(b)) < height / 3)
                    found.push_back("page " + std::to_string(page + 1) + ": \"" + a.text + "\" and \"" + b.text + "\"");
            }
    }
    return found;
}

std::string pdf_title(const fsys::path& pdf) {
    std::smatch match;
    std::string info = tool_output("/usr/bin/pdfinfo", {pdf.string()});
    return std::regex_search(info, match, std::regex("(^|\\n)Title:\\s+([^\\n]*)")) ? match[2].str() : "";
}

// The text with every run of white space made one space.
std::string words_of(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string node_output(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> args{KELVARO_PAGE_DOCUMENTS};
    args.insert(args.end(), arguments.begin(), arguments.end());
    auto run = run_ipc(KELVARO_NODE, args, input);
    EXPECT_EQ(run.exit_code, 0) << run.out;
    return run.out;
}

struct PrintedDocuments : ::testing::Test {
    SignedInApp signed_in;
    const App& app() const { return signed_in.app(); }
    fsys::path out() const {
        auto folder = signed_in.fake.paths.root() / "out";
        fsys::create_directories(folder);
        return folder;
    }
    Outcome run(std::span<const CommandSpec> table, std::string_view name, const json& payload) {
        return on_worker_with_ui([&] { return run_command(table, app(), name, payload); });
    }

    // The Tessary screen tests' library record, its frames written into the app's storage and
    // the record saved by the library store.
    LocalVideo save_video(json record) {
        auto folder = signed_in.root() / "videos" / record["video_id"].get<std::string>();
        fsys::create_directories(folder);
        int n = 0;
        for (auto& frame : record["frames"]) {
            auto path = folder / ("frame_" + std::to_string(++n) + ".jpg");
            std::ofstream(path, std::ios::binary) << jpeg(plain(180, 320, n % 2 ? kBlue : kRed));
            frame["path"] = path.string();
        }
        record["thumbnail_path"] = record["frames"][0]["path"];
        auto video = video_from_value(record);
        EXPECT_TRUE(video) << video.error();
        auto saved = append_local_video(app(), *video);
        EXPECT_TRUE(saved) << saved.error();
        return *video;
    }
};

TEST_F(PrintedDocuments, every_printed_document_is_titled_after_itself_and_no_two_words_overlap) {
    json records = json::parse(node_output({"records"}));
    for (const auto& blueprint : records["blueprints"]) {
        auto saved = run(production_commands(), "save_local_blueprint", {{"blueprint", blueprint}});
        ASSERT_TRUE(saved.ok) << saved;
    }
    for (const auto& guide : records["guides"]) {
        auto saved = run(production_commands(), "save_local_production_guide", {{"guide", guide}});
        ASSERT_TRUE(saved.ok) << saved;
    }
    auto blueprints = run(production_commands(), "list_local_blueprints", json::object());
    auto guides = run(production_commands(), "list_local_production_guides", json::object());
    ASSERT_TRUE(blueprints.ok && guides.ok) << blueprints << guides;
    json stored = {{"blueprints", json::parse(blueprints.text)}, {"guides", json::parse(guides.text)}};

    struct Printed {
        std::string name;
        fsys::path pdf;
        std::string title;
    };
    std::vector<Printed> printed;
    int n = 0;
    for (const auto& document : json::parse(node_output({"documents"}, stored.dump()))) {
        auto name = document["name"].get<std::string>();
        auto target = out() / ("document-" + std::to_string(++n) + ".pdf");
        json payload = document["payload"];
        payload["targetPath"] = target.string();
        auto outcome = run(documents_commands(), document["command"].get<std::string>(), payload);
        ASSERT_TRUE(outcome.ok) << name << ": " << outcome;
        const json& heading = payload.contains("guideData") ? payload["guideData"]["title"] : payload["blueprint"]["title"];
        printed.push_back({name, target, heading.get<std::string>()});
    }
    ASSERT_EQ(printed.size(), 5u);

    LocalVideo video = save_video(records["video"]);
    auto zip = out() / "tessary.zip";
    auto outcome = run(documents_commands(), "export_tessary_assets", {{"videoId", video.video_id}, {"targetPath", zip.string()}});
    ASSERT_TRUE(outcome.ok) << outcome;
    auto entries = read_zip(zip);
    ASSERT_FALSE(entries.empty());
    ASSERT_TRUE(entries[0].name.ends_with("/tessary.pdf")) << entries[0].name;
    std::ofstream(out() / "tessary.pdf", std::ios::binary) << entries[0].content;
    printed.push_back({"Tessary", out() / "tessary.pdf", video.display_name + " | Complete Video Tessary"});

    for (const auto& document : printed) {
        SCOPED_TRACE(document.name);
        EXPECT_EQ(pdf_title(document.pdf), document.title);
        std::vector<std::string> none;
        EXPECT_EQ(overlapping_words(document.pdf), none);
    }
}

// Capitals, digits and punctuation side by side: the contexts in which a font swaps in glyphs of
// its own (raised hyphens and brackets, arrows, a multiplication sign).
const std::vector<std::string> kTrickyLines = {
    "Spring <Launch> & more",
    "{\"a\":1} [BOX] (CAPS) A/B A:B A-B A\u2014B A\u2013B",
    "\u00C9COLE-\u00C0\u00CE \"QUOTE\" 'Single' Cr\u00E8me Br\u00FBl\u00E9e \u00C7a Va? \u00D1and\u00FA",
    "00:00.0 - 00:05.0 x->y 1x2 <= >= != == A*B A+B",
};

std::string joined(const std::string& separator) {
    std::string text;
    for (const auto& line : kTrickyLines) text += (text.empty() ? "" : separator) + line;
    return text;
}

TEST_F(PrintedDocuments, every_printed_character_extracts_as_itself) {
    auto check = [&](const std::string& name, const fsys::path& pdf, const std::vector<std::string>& expected) {
        SCOPED_TRACE(name);
        std::string text = words_of(tool_output("/usr/bin/pdftotext", {pdf.string(), "-"}));
        for (const auto& line : expected) EXPECT_NE(text.find(words_of(line)), std::string::npos) << line << "\nin: " << text;
    };
    std::vector<std::string> guide_lines = kTrickyLines;
    guide_lines.push_back("Record Myself - Production Guide");
    auto guide = run(documents_commands(), "download_production_guide_pdf",
                     {{"guideData", {{"title", kTrickyLines[0]}, {"guide_type", "Record Myself"}, {"full_script", joined("\n\n")},
                                     {"must_hit_points", {kTrickyLines[1]}}}},
                      {"targetPath", (out() / "guide.pdf").string()}});
    ASSERT_TRUE(guide.ok) << guide;
    check("guide", out() / "guide.pdf", guide_lines);

    auto blueprint = run(documents_commands(), "export_blueprint_pdf_to_downloads",
                         {{"blueprint", {{"title", kTrickyLines[0]}, {"full_script", joined("\n")}}}, {"targetPath", (out() / "plan.pdf").string()}});
    ASSERT_TRUE(blueprint.ok) << blueprint;
    check("Blueprint", out() / "plan.pdf", kTrickyLines);

    LocalVideo video;
    video.display_name = kTrickyLines[0];
    video.tessary = json{{"summary", joined(" ")}, {"transcript", kTrickyLines}};
    auto tessary = on_worker_with_ui([&] { return documents::render_tessary_pdf(app(), video, {}); });
    ASSERT_TRUE(tessary) << tessary.error();
    check("Tessary", write_pdf(out(), *tessary), kTrickyLines);
}

}  // namespace
}  // namespace kelvaro::test
