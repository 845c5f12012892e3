// The printed documents read back from their PDFs: every character printed extracts as itself.
#include <gtest/gtest.h>

#include <regex>

#include "documents/commands.h"
#include "documents/render_support.h"
#include "documents/tessary_document.h"
#include "support/signed_in_app.h"

namespace kelvaro::test {
namespace {

namespace fsys = std::filesystem;
using nlohmann::json;

// The text with every run of white space made one space.
std::string words_of(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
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
};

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
