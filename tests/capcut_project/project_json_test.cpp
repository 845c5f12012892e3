// Renewing ids and filling path placeholders in a staged project's JSON files.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "capcut/project/project_json.h"
#include "support/temp_home.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// Renewed ids must match this form: uppercase hex, hyphenated, with a 4 opening the third group
// and 8, 9, A or B opening the fourth, whatever form the old id had.
const std::regex kUpperUuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");

// Four forms pass: 32 bare hex digits in any case, the hyphenated form, the braced form and a
// lowercase "urn:uuid:" prefix. Near misses fail: an uppercase URN prefix, a leading space, a
// non-hex letter, 31 digits, an extra digit, an unclosed brace and a UUID inside other text.
TEST(ProjectIds, recognises_the_four_uuid_forms_only) {
    struct {
        const char* text;
        bool uuid;
    } cases[] = {
        {"0123456789abcdefABCDEF0123456789", true},
        {"01234567-89ab-cdef-0123-456789ABCDEF", true},
        {"{01234567-89ab-cdef-0123-456789abcdef}", true},
        {"urn:uuid:01234567-89ab-cdef-0123-456789abcdef", true},
        {"URN:UUID:01234567-89ab-cdef-0123-456789abcdef", false},
        {" 01234567-89ab-cdef-0123-456789abcdef", false},
        {"01234567-89ab-cdef-0123-456789abcdeg", false},
        {"0123456789abcdef0123456789abcde", false},
        {"01234567089ab-cdef-0123-456789abcdef", false},
        {"{01234567-89ab-cdef-0123-456789abcdef", false},
        {"clip 01234567-89ab-cdef-0123-456789abcdef", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_uuid_text(c.text), c.uuid) << c.text;
}

// One map is filled from exact text, so the same lowercase id in "id", "same" and the array gets
// one new id. Its uppercase spelling is a different text and gets its own. The five distinct texts
// (lower, upper, bare, braced, urn) give five map entries. Free-text fields and object keys are
// never renewed.
TEST(ProjectIds, renews_every_form_consistently_and_leaves_free_text_and_keys_alone) {
    const std::string lower = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    const std::string upper = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    json value = {
        {"id", lower},
        {"same", lower},
        {"upper", upper},
        {"bare", "0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d"},
        {"braced", "{" + lower + "}"},
        {"urn", "urn:uuid:" + lower},
        {"script", lower},
        {"motion_prompt", {{"nested", lower}}},
        {"on_screen_text", lower},
        {"materials", json::array({lower, 3, nullptr, true})},
        {lower, "key stays"},
    };
    ProjectIdMap ids;
    regenerate_project_ids(value, ids);
    // Whatever form an id had, its replacement comes out in the plain uppercase hyphenated form,
    // so braces and the URN prefix are dropped.
    EXPECT_TRUE(std::regex_match(value["id"].get<std::string>(), kUpperUuid)) << value["id"];
    EXPECT_EQ(value["same"], value["id"]);
    EXPECT_EQ(value["materials"][0], value["id"]);
    EXPECT_NE(value["upper"], value["id"]);
    for (auto key : {"upper", "bare", "braced", "urn"})
        EXPECT_TRUE(std::regex_match(value[key].get<std::string>(), kUpperUuid)) << key;
    // "script", "motion_prompt" and "on_screen_text" are skipped as a whole, so a UUID nested
    // under "motion_prompt" also stays as written.
    EXPECT_EQ(value["script"], lower);
    EXPECT_EQ(value["motion_prompt"]["nested"], lower);
    EXPECT_EQ(value["on_screen_text"], lower);
    EXPECT_EQ(value[lower], "key stays");
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.at(lower), value["id"]);
}

// Unlike id renewal, placeholders are filled in free-text fields too. They are filled at every
// occurrence and in the middle of other text, so "x__PROJECTS_ROOT__y" becomes "x/py". Object keys
// keep the placeholder.
TEST(ProjectIds, fills_placeholders_everywhere_including_free_text) {
    json value = {{"path", "__PROJECT_FOLDER__/Media/a.mp4"},
                  {"root", "__PROJECTS_ROOT__"},
                  {"on_screen_text", "__PROJECT_FOLDER__ and __PROJECT_FOLDER__"},
                  {"list", json::array({"x__PROJECTS_ROOT__y"})},
                  {"__PROJECT_FOLDER__", 1}};
    replace_project_placeholders(value, "/p/Kelvaro X", "/p");
    EXPECT_EQ(value["path"], "/p/Kelvaro X/Media/a.mp4");
    EXPECT_EQ(value["root"], "/p");
    EXPECT_EQ(value["on_screen_text"], "/p/Kelvaro X and /p/Kelvaro X");
    EXPECT_EQ(value["list"][0], "x/py");
    EXPECT_TRUE(value.contains("__PROJECT_FOLDER__"));
}

// Only files whose extension is exactly ".json" are rewritten, searched through subfolders. The
// same map carries across files, so main_timeline_id in Timelines/project.json gets the id given
// to draft_content.json.
TEST(ProjectIds, rewrites_json_files_of_the_tree_with_one_shared_map) {
    auto folder = test::make_temp_dir("rewrite");
    const std::string timeline = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";
    test::write_file(folder / "draft_content.json",
                     R"({"z":1,"id":")" + timeline + R"(","path":"__PROJECT_FOLDER__/Media/x.png","f":1.5})");
    test::write_file(folder / "Timelines" / "project.json", R"({"main_timeline_id":")" + timeline + R"("})");
    const std::string untouched = R"({"id":")" + timeline + R"("})";
    test::write_file(folder / "upper.JSON", untouched);
    test::write_file(folder / "backup.json.bak", untouched);
    ProjectIdMap ids;
    ASSERT_TRUE(rewrite_project_json_files(folder, ids, "/p/Kelvaro A", "/p"));
    ASSERT_EQ(ids.size(), 1u);
    const auto& renewed = ids.at(timeline);
    // The rewritten file is indented by two spaces with keys sorted, keeps 1.5 as written and has
    // no trailing newline.
    EXPECT_EQ(test::read_file(folder / "draft_content.json"),
              "{\n  \"f\": 1.5,\n  \"id\": \"" + renewed + "\",\n  \"path\": \"/p/Kelvaro A/Media/x.png\",\n  \"z\": 1\n}");
    EXPECT_EQ(test::read_file(folder / "Timelines" / "project.json"),
              "{\n  \"main_timeline_id\": \"" + renewed + "\"\n}");
    EXPECT_EQ(test::read_file(folder / "upper.JSON"), untouched);
    EXPECT_EQ(test::read_file(folder / "backup.json.bak"), untouched);
    // Four entries means draft_content.json, Timelines, upper.JSON and backup.json.bak, with no
    // scratch file left beside them.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator()), 4);
}

TEST(ProjectIds, a_file_that_is_not_json_stops_the_rewrite_with_the_parser_text) {
    auto folder = test::make_temp_dir("rewrite");
    test::write_file(folder / "draft_meta_info.json", "{\"a\": }");
    ProjectIdMap ids;
    auto rewritten = rewrite_project_json_files(folder, ids, "/p/x", "/p");
    ASSERT_FALSE(rewritten);
    // A parse failure returns the JSON parser's own message, which names a line and column, and no
    // later file is written.
    EXPECT_NE(rewritten.error().find("line 1 column"), std::string::npos) << rewritten.error();
}

}  // namespace
}  // namespace kelvaro::capcut
