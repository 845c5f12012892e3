// The comparison history: the saved record and file form, the 100-record limit, tolerant
// listing, and the argument edge cases of its two commands.
#include <gtest/gtest.h>

#include "library/history/commands.h"
#include "library/history/comparison_history.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::run_command;
using test::SignedInApp;
using test::write_file;

// Runs save_comparison_history by name through history_commands(), so argument decoding and its
// refusals are part of every check.
test::Outcome save(const App& app, const nlohmann::json& payload) {
    return run_command(history_commands(), app, "save_comparison_history", payload);
}

// The saved record comes back as the command's compact text and is stored as given. Three ids with
// only two names are accepted, and a null result stays null. The id has 36 characters with '4' at
// index 14, the version digit of a random UUID, and the creation time carries a "+00:00" offset.
TEST(ComparisonHistory, save_answers_and_stores_the_record_as_given) {
    SignedInApp s;
    auto saved = save(s.app(), {{"videoIds", {"a", "b", "c"}}, {"videoNames", {"A", "B"}}, {"result", nullptr}});
    ASSERT_TRUE(saved.ok) << saved.text;
    auto record = comparison_from_text(saved.text);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->video_ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(record->video_names, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(record->result.is_null());
    EXPECT_EQ(record->comparison_id.size(), 36u);
    EXPECT_EQ(record->comparison_id[14], '4');
    EXPECT_TRUE(record->created_at.ends_with("+00:00")) << record->created_at;
    EXPECT_EQ(saved.text, comparison_to_compact(*record));

    // The file is a pretty-printed array with two-space indents and keys in declared rather than
    // sorted order, with no trailing newline. No temporary file is left beside it.
    auto file = s.root() / "comparison-history.json";
    EXPECT_EQ(read_file(file), "[\n  {\n    \"comparison_id\": \"" + record->comparison_id +
                                   "\",\n    \"created_at\": \"" + record->created_at +
                                   "\",\n    \"video_ids\": [\n      \"a\",\n      \"b\",\n      \"c\"\n    ],\n"
                                   "    \"video_names\": [\n      \"A\",\n      \"B\"\n    ],\n"
                                   "    \"result\": null\n  }\n]");
    EXPECT_TRUE(test::temp_files_in(s.root()).empty());
}

// After 101 saves only 100 records remain. The newest (result 100) comes first, and the oldest,
// result 0, has been dropped.
TEST(ComparisonHistory, keeps_the_newest_100_newest_first) {
    SignedInApp s;
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(save(s.app(), {{"videoIds", {"a", "b"}}, {"videoNames", nlohmann::json::array()}, {"result", i}}).ok);
    auto history = load_comparison_history(s.app());
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front().result, 100);
    EXPECT_EQ(history.back().result, 1);
}

// Signed out, listing answers "[]" rather than an error. A missing or unparsable file also lists
// as empty. The next save sets the broken file aside, bytes intact, under a name beginning
// "comparison-history.json.unreadable-", then writes a history of one record.
TEST(ComparisonHistory, listing_is_tolerant_and_an_unreadable_file_is_set_aside) {
    SignedInApp signed_out(false);
    auto empty = run_command(history_commands(), signed_out.app(), "list_comparison_history", nlohmann::json::object());
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.text, "[]");

    SignedInApp s;
    auto file = s.root() / "comparison-history.json";
    EXPECT_EQ(run_command(history_commands(), s.app(), "list_comparison_history", {}).text, "[]");
    write_file(file, "{not json");
    EXPECT_EQ(run_command(history_commands(), s.app(), "list_comparison_history", {}).text, "[]");
    ASSERT_TRUE(save(s.app(), {{"videoIds", {"a", "b"}}, {"videoNames", {"A"}}, {"result", {{"x", 1}}}}).ok);
    auto aside = test::names_beginning(s.root(), "comparison-history.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(s.root() / aside[0]), "{not json");
    auto listed = run_command(history_commands(), s.app(), "list_comparison_history", {});
    EXPECT_EQ(listed.text, comparisons_to_json(load_comparison_history(s.app())));
    EXPECT_EQ(load_comparison_history(s.app()).size(), 1u);
}

// The video count is checked before sign-in, so four ids are refused even when signed out. When
// videoNames and result are both missing, videoNames is reported. Type errors name the argument
// and the offending value.
TEST(ComparisonHistory, argument_and_count_refusals) {
    SignedInApp signed_out(false);
    SignedInApp s;
    struct Case {
        const char* name;
        const App& app;
        nlohmann::json payload;
        std::string expected;
    } cases[] = {
        {"four ids, signed out", signed_out.app(),
         {{"videoIds", {"a", "b", "c", "d"}}, {"videoNames", nlohmann::json::array()}, {"result", 1}},
         "A comparison must contain 2 or 3 videos."},
        {"one id", s.app(), {{"videoIds", {"a"}}, {"videoNames", nlohmann::json::array()}, {"result", 1}},
         "A comparison must contain 2 or 3 videos."},
        {"signed out", signed_out.app(), {{"videoIds", {"a", "b"}}, {"videoNames", nlohmann::json::array()}, {"result", 1}},
         "Local account storage is not initialized. Sign in again."},
        {"result missing", s.app(), {{"videoIds", {"a", "b"}}, {"videoNames", nlohmann::json::array()}},
         "command save_comparison_history missing required key result"},
        {"names missing before result", s.app(), {{"videoIds", {"a", "b"}}},
         "command save_comparison_history missing required key videoNames"},
        {"id not text", s.app(), {{"videoIds", {"a", 2}}, {"videoNames", nlohmann::json::array()}, {"result", 1}},
         "invalid args `videoIds` for command `save_comparison_history`: invalid type: integer `2`, expected a string"},
        {"ids null", s.app(), {{"videoIds", nullptr}, {"videoNames", nlohmann::json::array()}, {"result", 1}},
         "invalid args `videoIds` for command `save_comparison_history`: invalid type: null, expected a sequence"},
    };
    for (const auto& c : cases) {
        auto outcome = save(c.app, c.payload);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.text, c.expected) << c.name;
    }
    // None of the refused saves on the signed-in account created the history file.
    EXPECT_FALSE(std::filesystem::exists(s.root() / "comparison-history.json"));
}

}  // namespace
}  // namespace kelvaro
