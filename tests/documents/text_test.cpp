// The pure parts of the documents: HTML helpers, the guide's section renderers and document,
// the Blueprint document, export names, the printed-PDF check, the e-mail rules and the scripts
// the print view runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "documents/blueprint_document.h"
#include "documents/document_scripts.h"
#include "documents/export_names.h"
#include "documents/guide_commands.h"
#include "documents/guide_document.h"
#include "documents/guide_sections.h"
#include "documents/heygen_zip.h"
#include "documents/html_helpers.h"
#include "documents/pdf_renderer.h"
#include "documents/tessary_document.h"
#include "documents/tessary_layout.h"
#include "support/temp_home.h"
#include "util/text/ascii.h"

namespace kelvaro::documents {
namespace {

using nlohmann::json;

// Substring check used by the markup tests below, so each assertion pins one fragment rather than
// a whole page.
bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Input that already holds "&lt;" is escaped again, so its ampersand becomes "&amp;" and an
// earlier escape is never undone. Characters outside the five, such as an accented letter and a
// newline, pass through unchanged, and empty input gives empty output.
TEST(HtmlHelpers, escape_html_replaces_the_five_characters_once) {
    EXPECT_EQ(escape_html("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&quot;d&#39;e");
    EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
    EXPECT_EQ(escape_html(""), "");
    EXPECT_EQ(escape_html("caf\u00E9\n"), "caf\u00E9\n");
}

TEST(HtmlHelpers, json_value_text_shows_scalars_only) {
    json object = {{"k", "  Hook  "}};
    struct {
        json value;
        std::string expected;
    } cases[] = {
        {"  Hook  ", "Hook"}, {" \u00A0\t ", ""}, {true, "Yes"}, {false, "No"}, {7, "7"},  {-3, "-3"},
        {2.0, "2.0"},         {0.5, "0.5"},       {json::array({1, 2}), ""},   {json::object(), ""}, {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(json_value_text(&c.value), c.expected) << c.value.dump();
    EXPECT_EQ(json_value_text(nullptr), "");
    // Passing the lookup of an absent key gives empty text, the same as passing a null pointer.
    EXPECT_EQ(json_value_text(member(object, "absent")), "");
}

// A bare top-level scalar prints as is (true as "true"), but a string, even an empty one, is
// wrapped in a value div. Object fields are sorted by key bytes, so "B" (0x42) comes before "a"
// (0x61) and "a_b" comes before "b". Underscores in keys become spaces, keys are escaped, and
// fields whose value is null or an empty string are dropped. Each array element gets an li, and a
// null element gets an empty one.
TEST(HtmlHelpers, render_json_html_nests_values_in_key_byte_order) {
    struct {
        json value;
        std::string expected;
    } cases[] = {
        {true, "true"},
        {"", "<div class=\"value\"></div>"},
        {json::array(), "<ul></ul>"},
        {json::array({nullptr}), "<ul><li></li></ul>"},
        {json{{"b", 1}, {"a_b", "x"}, {"c", nullptr}, {"d", ""}},
         "<div class=\"field\"><strong>a b: </strong><div class=\"value\">x</div></div><div class=\"field\"><strong>b: "
         "</strong>1</div>"},
        {json{{"b", 1}, {"B", 2}, {"a", 3}},
         "<div class=\"field\"><strong>B: </strong>2</div><div class=\"field\"><strong>a: </strong>3</div><div "
         "class=\"field\"><strong>b: </strong>1</div>"},
        {json{{"x<y", 1}}, "<div class=\"field\"><strong>x&lt;y: </strong>1</div>"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_json_html(c.value), c.expected) << c.value.dump();
}

// The table pairs each label with a key. A null pointer, a non-object and an object whose only
// value is blank all render nothing. A false boolean and a zero count are not empty: they render
// "No" and "0". Items follow the table's order, and absent keys are skipped.
TEST(HtmlHelpers, render_info_items_skips_empty_values) {
    constexpr LabelledKey table[] = {{"Tone", "tone"}, {"Use Avatar", "use_avatar"}, {"Count", "count"}};
    EXPECT_EQ(render_info_items(nullptr, table), "");
    json array = json::array({1});
    EXPECT_EQ(render_info_items(&array, table), "");
    json blank = {{"tone", "  "}};
    EXPECT_EQ(render_info_items(&blank, table), "");
    json object = {{"use_avatar", false}, {"count", 0}};
    EXPECT_EQ(render_info_items(&object, table),
              "<div class=\"info-item\"><div class=\"info-label\">Use Avatar</div><div class=\"info-value\">No</div></div>"
              "<div class=\"info-item\"><div class=\"info-label\">Count</div><div class=\"info-value\">0</div></div>");
}

// Must-hit points are numbered from 1 and keep empty entries, so the blank second point still gets
// number 2. A non-string point is printed as escaped compact JSON. Script rows escape the script
// text, and a null row still yields three empty cells. Cast lines join their fields with middle
// dots even when the fields are absent. A scene without a reference filename gets a fixed note in
// place of the exact-file line, and its missing number, title and time leave "Scene : ".
TEST(GuideSections, renderers_give_the_exact_markup) {
    struct {
        const char* name;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"hits", render_must_hit_points(json::array({"Open strong", "", {{"a", 1}}})),
         "<div class=\"hit\"><div class=\"hit-num\">1</div><div>Open strong</div></div><div class=\"hit\"><div "
         "class=\"hit-num\">2</div><div></div></div><div class=\"hit\"><div class=\"hit-num\">3</div><div>{&quot;a&quot;:1}"
         "</div></div>"},
        {"script row", render_script_rows(json::array({{{"timeframe", "0-3s"}, {"type", "hook"}, {"script", "Hi <there>"}}})),
         "<tr><td class=\"time\">0-3s</td><td><span class=\"type-pill\">hook</span></td><td class=\"script\">Hi "
         "&lt;there&gt;</td></tr>"},
        {"null script row", render_script_rows(json::array({nullptr})),
         "<tr><td class=\"time\"></td><td><span class=\"type-pill\"></span></td><td class=\"script\"></td></tr>"},
        {"cast", render_cast_lines(json::array({{{"character_id", "c1"}}})),
         "<p><strong>c1</strong> \u00B7  \u00B7 </p>"},
        {"scene card", render_scene_plan(json::array({{{"scene_number", 2}, {"title", "Demo"}, {"time", "0:05"}, {"reference_filename", "s2.jpg"}}})),
         "<div class=\"scene-card\"><div class=\"scene-title\"><strong>Scene 2: Demo</strong><span>0:05</span></div><div "
         "class=\"detail-line\"><strong>Exact Reference File</strong><span>Use `s2.jpg` only for Scene 2 composition and "
         "staging; it does not control product identity, presenter identity, voice, script, claims, or on-screen "
         "text.</span></div></div>"},
        {"empty scene", render_scene_plan(json::array({json::object()})),
         "<div class=\"scene-card\"><div class=\"scene-title\"><strong>Scene : </strong><span></span></div><div "
         "class=\"detail-line\"><strong>Exact Reference File</strong><span>No scene-specific reference file is included "
         "for this scene.</span></div></div>"},
        {"list items", render_list_items(json::array({"A", "  ", 3, "B "})), "<li>A</li><li>B </li>"},
        {"instructions", render_instruction_items(json::array({{{"name", "Logo"}, {"instruction", "PNG"}, {"required", " Yes "}}, {{"name", ""}, {"instruction", ""}}})),
         "<li><strong>Logo</strong> (Required): PNG</li>"},
        {"boolean wins", render_instruction_items(json::array({{{"name", "required"}, {"instruction", "x"}, {"required", false}}})),
         "<li><strong>required</strong>: x</li>"},
        {"not required", render_instruction_items(json::array({{{"name", "N"}, {"required", "1"}}, {{"name", "M"}, {"required", "TRUE"}}})),
         "<li><strong>N</strong>: </li><li><strong>M</strong> (Required): </li>"},
        {"labelled", render_labelled_items(json::array({{{"label", ""}, {"value", "1080p"}}, {{"label", ""}}})),
         "<div class=\"info-item\"><div class=\"info-label\"></div><div class=\"info-value\">1080p</div></div>"},
    };
    // List items drop blank strings and the number 3 but keep "B " untrimmed. Instruction items
    // drop an entry whose name and instruction are both empty. A trimmed " Yes " and "TRUE" count
    // as required, while "1" and a false boolean do not, whatever the item's name. Labelled items
    // keep an empty label but drop an item with no value.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    // Visible cast ids are shown only when given as a string; an array of ids leaves the Visible
    // Cast IDs line out.
    json with_list = json::array({{{"visible_character_ids", json::array({"c1"})}}});
    json with_text = json::array({{{"visible_character_ids", "c1"}}});
    EXPECT_FALSE(contains(render_scene_plan(with_list), "Visible Cast IDs"));
    EXPECT_TRUE(contains(render_scene_plan(with_text), "<strong>Visible Cast IDs</strong><span>c1</span>"));

    // Platform sections are rendered from a label/key table. A non-string value, here the prompt
    // given as 5, drops its whole section, and newlines in the text become <br>.
    constexpr LabelledKey platform[] = {{"HeyGen Instructions", "heygen_instructions"}, {"HeyGen Main Prompt", "heygen_prompt"}};
    EXPECT_EQ(render_platform_text_sections(json{{"heygen_instructions", "Step 1\nStep 2"}, {"heygen_prompt", 5}}, platform),
              "<section class=\"card\"><h2>HeyGen Instructions</h2><div class=\"full-script\">Step 1<br>Step "
              "2</div></section>");
}

// A null or array guide still prints the title, subtitle, product box, empty script table and the
// three info cards, each with an empty grid. The optional sections and any @page print rule are
// absent.
TEST(GuideDocument, a_guide_that_is_not_an_object_prints_the_fixed_sections) {
    for (const json& guide : {json(nullptr), json::array()}) {
        std::string html = production_guide_html(guide);
        EXPECT_TRUE(contains(html, "<h1>Production Guide</h1><div class=\"subtitle\">Production - Production Guide</div>"));
        EXPECT_TRUE(contains(html, "<div class=\"product\"><strong>Product / Service</strong></div>"));
        EXPECT_TRUE(contains(html, "<tbody></tbody></table><div class=\"subhead\">Full Script</div><div class=\"full-script\"><p></p></div>"));
        for (const char* title : {"Overall Creative Direction", "Recommended Speaker Plan", "Recommended Settings"})
            EXPECT_TRUE(contains(html, std::string("<h2>") + title + "</h2></div><div class=\"info-grid\"></div>")) << title;
        for (const char* absent : {"Must Hit Points", "Scene and Audio Map", "Assets to Upload", "Character Avatar", "@page"})
            EXPECT_FALSE(contains(html, absent)) << absent;
    }
}

// The guide type feeds the subtitle. The full script splits into paragraphs on blank lines, and
// single newlines become <br>. A run of three newlines therefore leaves a leading <br> in the next
// paragraph. A whitespace-only prompt is omitted. A null character_prompts still gets its card,
// with an empty body. The title is escaped, so no raw script tag reaches the page.
TEST(GuideDocument, fields_follow_their_rules) {
    json guide = {{"guide_type", "Record Myself"},
                  {"full_script", "Hook\n\nBody line 1\nBody line 2\n\n\nEnd"},
                  {"must_hit_points", {"A", 5}},
                  {"character_prompts", nullptr},
                  {"heygen_prompt", "  "},
                  {"voice_prompt", "Warm"},
                  {"cast", {{{"character_id", "c1"}}}},
                  {"title", "<script>"}};
    std::string html = production_guide_html(guide);
    EXPECT_TRUE(contains(html, "Record Myself - Production Guide"));
    EXPECT_TRUE(contains(html, "<p>Hook</p><p>Body line 1<br>Body line 2</p><p><br>End</p>"));
    EXPECT_TRUE(contains(html, "<div class=\"hit-num\">2</div><div>5</div>"));
    EXPECT_TRUE(contains(html, "<section class=\"card\"><h2>Character Avatar and Voice Prompts</h2></section>"));
    EXPECT_FALSE(contains(html, "HeyGen Main Prompt"));
    EXPECT_FALSE(contains(html, "Cast Registry"));  // no scene plan, no map
    EXPECT_TRUE(contains(html, "<div class=\"info-grid\"><div class=\"info-item\"><div class=\"info-label\">Voice "
                               "Prompt</div><div class=\"info-value\">Warm</div></div></div>"));
    EXPECT_TRUE(contains(html, "<h1>&lt;script&gt;</h1>"));
    EXPECT_FALSE(contains(html, "<script>"));
}

TEST(GuideDocument, the_product_link_is_a_link_only_for_web_addresses) {
    struct {
        std::string address;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"https://shop.example/a?x=1&y=2", "<a href=\"https://shop.example/a?x=1&amp;y=2\">https://shop.example/a?x=1&amp;y=2</a>"},
        {"http://shop.example", "<a href=\"http://shop.example\">http://shop.example</a>"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"shop.example/<b>", "shop.example/&lt;b&gt;"},
    };
    for (const auto& c : cases) EXPECT_EQ(product_link_html(c.address), c.expected) << c.address;
    // A whitespace-only product URL produces no link anywhere in the guide.
    EXPECT_FALSE(contains(production_guide_html(json{{"product_service_url", "  "}}), "<a "));
}

// An empty call to action drops its section, but a whitespace-only hook keeps its section with the
// spaces untrimmed. A cast whose only value is null is left out. The meta line joins three parts
// with middle dots, leaves absent parts empty, and puts " target" after the duration. Scenes are
// numbered by position, 1 to 3, ignoring scene_number 9 and whether a scene is a string or an
// array. An object with no scenes gets no scene heading.
TEST(BlueprintDocument, sections_scenes_and_meta) {
    json blueprint = {{"cta", ""},
                      {"opening_hook", "  "},
                      {"cast", {{"a", nullptr}}},
                      {"target_duration_seconds", 30},
                      {"title", "Plan <1>"},
                      {"scenes", {{{"scene_number", 9}}, "two", json::array()}}};
    std::string html = blueprint_html(blueprint);
    EXPECT_FALSE(contains(html, "Call to Action"));
    EXPECT_TRUE(contains(html, "<h2>Opening Hook</h2><div class=\"value\">  </div>"));
    EXPECT_FALSE(contains(html, "<h2>Cast</h2>"));
    EXPECT_TRUE(contains(html, "<div class=\"meta\"> \u00B7  \u00B7 30 target</div>"));
    EXPECT_TRUE(contains(html, "<h1>Plan &lt;1&gt;</h1>"));
    EXPECT_TRUE(contains(html, "<h3>Scene 1</h3>") && contains(html, "<h3>Scene 2</h3>") && contains(html, "<h3>Scene 3</h3>"));
    EXPECT_FALSE(contains(html, "@page"));
    EXPECT_FALSE(contains(blueprint_html(json::object()), "Scene-by-Scene Blueprint"));
}

// Characters such as ":", "%", "!" and non-ASCII letters are dropped, and a tab becomes a space.
// Leading and trailing dots and spaces are stripped, and the result is cut to 100 characters. The
// fallback, also cut to 100, is used when nothing is left. After the cut a trailing space is
// removed but a dot is not. For example, 99 letters plus " b" ends in a space at character 100,
// which goes, while 99 letters plus ".zzz" keeps its dot.
TEST(ExportNames, sanitize_export_filename_examples) {
    std::string letters99(99, 'a');
    struct {
        std::string input;
        std::string fallback;
        std::string expected;
    } cases[] = {
        {"Summer Sale: 50% off!", "d", "Summer Sale 50 off"},
        {" . My Guide . ", "d", "My Guide"},
        {"..hidden..", "d", "hidden"},
        {"Caf\u00E9 Menu", "d", "Caf Menu"},
        {"a\tb", "d", "a b"},
        {"report.zip", "d", "report.zip"},
        {"", "default", "default"},
        {"///", "default", "default"},
        {"...", "default", "default"},
        {letters99 + " b", "d", letters99},
        {letters99 + ".zzz", "d", letters99 + "."},
        {std::string(100, 'x'), "d", std::string(100, 'x')},
        {std::string(101, 'x'), "d", std::string(100, 'x')},
        {"", std::string(120, 'y'), std::string(100, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_export_filename(c.input, c.fallback), c.expected) << c.input;
}

// Zip entry names allow "/" but reject a space. Export file names reject "/" but allow an
// underscore. Both reject non-ASCII text and accept the empty string.
TEST(ExportNames, entry_name_character_sets) {
    EXPECT_FALSE(has_invalid_zip_entry_char("scenes/scene-01/reference.jpg"));
    EXPECT_TRUE(has_invalid_zip_entry_char("Scene 1.jpg"));
    EXPECT_TRUE(has_invalid_export_filename_char("media/a.png"));
    EXPECT_FALSE(has_invalid_export_filename_char("hook_01.png"));
    EXPECT_TRUE(has_invalid_zip_entry_char("caf\u00E9"));
    EXPECT_TRUE(has_invalid_export_filename_char("caf\u00E9"));
    EXPECT_FALSE(has_invalid_zip_entry_char(""));
    EXPECT_FALSE(has_invalid_export_filename_char(""));
}

// The helper builds a buffer of the given size that starts with "%PDF-" and has "%%EOF" written at
// an offset. A 100-byte file with the marker at its very end passes, and the 99-byte one fails, as
// does a header missing its hyphen. The marker must lie wholly within the last 1024 bytes: in 5000
// bytes a marker starting at 3976 passes, one starting at 3975 fails, and no marker fails.
TEST(PrintedPdf, accepts_only_complete_files) {
    auto pdf = [](std::size_t size, std::size_t eof_at) {
        std::string bytes = "%PDF-" + std::string(size - 5, ' ');
        if (eof_at != std::string::npos) bytes.replace(eof_at, 5, "%%EOF");
        return bytes;
    };
    EXPECT_TRUE(is_complete_pdf(pdf(100, 95)));
    EXPECT_FALSE(is_complete_pdf(pdf(99, 94)));
    EXPECT_FALSE(is_complete_pdf("%PDF" + pdf(100, 95).substr(5)));
    EXPECT_TRUE(is_complete_pdf(pdf(5000, 5000 - 1024)));
    EXPECT_FALSE(is_complete_pdf(pdf(5000, 5000 - 1025)));
    EXPECT_FALSE(is_complete_pdf(pdf(5000, std::string::npos)));
}

// Any text with an "@" is plausible up to 254 characters, so 253 letters plus "@" pass and one
// more letter fails. The size limit is 5,000,000 bytes inclusive, and one byte over returns the
// refusal message.
TEST(GuideEmail, address_size_and_body_rules) {
    EXPECT_TRUE(is_plausible_email("a@b"));
    EXPECT_FALSE(is_plausible_email(""));
    EXPECT_FALSE(is_plausible_email("nobody"));
    EXPECT_TRUE(is_plausible_email(std::string(253, 'a') + "@"));
    EXPECT_FALSE(is_plausible_email(std::string(254, 'a') + "@"));
    EXPECT_TRUE(check_emailed_pdf_size(5'000'000));
    auto refused = check_emailed_pdf_size(5'000'001);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Production Guide PDF is too large to email.");

    // The attachment name is the sanitized title with the colon dropped, plus " - Shoot It
    // Myself.pdf". The title field keeps the colon. A non-string URL becomes empty text, the PDF
    // bytes are carried as Base64, and the dump lists keys in sorted order. A non-object guide
    // falls back to the default title.
    json body = guide_email_body(json{{"title", "Summer: Sale"}, {"product_service_url", 5}}, "me@x", "%PDF");
    EXPECT_EQ(body.dump(), "{\"filename\":\"Summer Sale - Shoot It Myself.pdf\",\"pdf_base64\":\"JVBERg==\","
                           "\"product_service_name\":\"\",\"product_service_url\":\"\",\"recipient_email\":\"me@x\","
                           "\"title\":\"Summer: Sale\"}");
    EXPECT_EQ(guide_email_body(json::array(), "me@x", "")["title"], "Production Guide");
}

// A filled prompt gets a heading underlined with "=" of the same length, 13 for "Avatar Prompt". A
// blank prompt is skipped, and cast prints as its own section with its JSON even when null. For
// the root name, "Guide June.zip" loses ".zip", "a.ZIP.zip" becomes "a", and "a.Zip" is left as it
// is.
TEST(HeygenPackage, prompts_text_and_root_name) {
    EXPECT_EQ(guide_prompts_text(json{{"avatar_prompt", "Friendly host"}}),
              "Avatar Prompt\n=============\n\nFriendly host\n\n");
    EXPECT_EQ(guide_prompts_text(json{{"avatar_prompt", "  "}, {"cast", nullptr}}), "\nCast\nnull\n");
    EXPECT_EQ(package_root("Guide June.zip"), "Guide June");
    EXPECT_EQ(package_root("a.ZIP.zip"), "a");
    EXPECT_EQ(package_root("a.Zip"), "a.Zip");
}

// The print view runs the scripts as they lie in src/documents. The Tessary document inlines its
// layout script in a script element, where a "</script" would end the element early and leave
// the rest of the script as printed text.
TEST(DocumentScripts, are_the_source_files_and_the_layout_script_is_inlined_whole) {
    // Each script the print view uses must match its file in the folder named by
    // KELVARO_DOCUMENTS_DIR byte for byte, and the set of names must be exactly these three.
    const std::filesystem::path folder = KELVARO_DOCUMENTS_DIR;
    std::set<std::string> names;
    for (const auto& file : document_scripts()) {
        names.insert(std::string(file.name));
        EXPECT_EQ(std::string(file.bytes), test::read_file(folder / file.name)) << file.name;
    }
    EXPECT_EQ(names, (std::set<std::string>{"readiness.js", "tessary-layout.js", "title-restoring.js"}));

    // Lowering the case first makes the check catch "</SCRIPT" and other mixed-case forms too.
    const std::string layout(tessary_layout_script());
    EXPECT_EQ(layout, test::read_file(folder / "tessary-layout.js"));
    EXPECT_FALSE(contains(text::ascii_lower(layout), "</script"));
    LocalVideo video;
    video.display_name = "Launch";
    video.tessary = json{{"summary", "Short"}};
    // A video with only a display name and a summary is enough to render. The page must end with
    // the layout script inline, directly before the closing body and html tags.
    auto html = tessary_html(video, {});
    ASSERT_TRUE(html) << html.error();
    EXPECT_TRUE(contains(*html, "<script>" + layout + "</script></body></html>"));
}

}  // namespace
}  // namespace kelvaro::documents
