// The synchronous store commands through their tables and the real argument readers: record
// arguments (object and array forms, refusals in the shell's frame), missing and ill-typed keys,
// and the answers without a signed-in account.
#include <gtest/gtest.h>

#include <future>

#include "app/command_table.h"
#include "app/dispatcher.h"
#include "library/commands.h"
#include "production/commands.h"
#include "production/guide_store.h"
#include "library/history/commands.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using nlohmann::json;
using test::run_command;
using test::SignedInApp;

// Joins the library, production and history command tables into one list, so run_command can find
// any store command by name whichever area declares it.
std::vector<CommandSpec> all_commands() {
    std::vector<CommandSpec> all;
    for (auto area : {library_commands(), production_commands(), history_commands()})
        all.insert(all.end(), area.begin(), area.end());
    return all;
}

// A video record in object form with seven keys, enough for save_local_video to accept it. The
// round-trip test expects the stored record to come back with 26 keys whatever extra keys were
// sent.
json video_object() {
    return {{"video_id", "v1"},   {"original_filename", "a.mp4"}, {"stored_filename", "b.mp4"},
            {"display_name", "a"}, {"stored_path", "/p/b.mp4"},     {"imported_at", "t"},
            {"status", "ready"}};
}

// A video record in array (positional) form cut to `length` elements. It starts from eight values
// and pads with nulls. For example, length 7 leaves the first seven values, which is refused;
// length 8 is accepted; length 27 pads past the 26 fields and is refused as too long.
json video_array(std::size_t length) {
    json values = {"v1", "a.mp4", "b.mp4", "a", "/p/b.mp4", nullptr, "t", "ready"};
    // frames (15) and shot_boundaries (18) are lists: null there would fail before the length.
    while (values.size() < length) values.push_back(values.size() == 15 || values.size() == 18 ? json::array() : json());
    // Only cuts anything when length is below the eight starting values; after padding, longer
    // lengths already have exactly `length` elements, so the erase removes nothing.
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(length, values.size())),
                 values.end());
    return values;
}

// A blueprint record in array form made from 15 values, the last one ("extra") beyond the 14
// fields, then cut to `length`. Length 13 drops the {"refs": 2} element; the round-trip test then
// expects references to come back null and the 5 at index 6 as product_service_id.
json blueprint_array(std::size_t length) {
    json values = {"b1", "t", "single", json::array({"v1"}), json::array(), nullptr, 5u, nullptr,
                   "Soap", nullptr, "Format", "job", json{{"body", 1}}, json{{"refs", 2}}, "extra"};
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(length), values.end());
    return values;
}

// A production guide in object form; guide is null, and save_local_production_guide accepts it as
// it stands.
json guide_object() {
    return {{"production_guide_id", "g1"}, {"blueprint_id", "b1"}, {"blueprint_title", "T"},
            {"product_service_name", "Soap"}, {"guide_type", "self_shoot"}, {"created_at", "t"},
            {"job_uuid", "j"}, {"guide", nullptr}};
}

// Each case sends one payload through the real argument reader and checks either success or the
// exact refusal text, including the frame that names the argument and the command.
TEST(StoreCommands, argument_edge_cases) {
    json no_status = video_object();
    no_status.erase("status");
    json named_by_number = video_object();
    named_by_number["display_name"] = 5u;
    json codec_and_width = video_object();
    // Both width and codec are changed, but the expected refusal names the integer 5, the value
    // given for codec.
    codec_and_width["width"] = -1;
    codec_and_width["codec"] = 5u;
    // Position 3 holds the list of video ids; a number inside it is refused as "integer `2`,
    // expected a string".
    json bad_ids = blueprint_array(14);
    bad_ids[3] = json::array({"v1", 2u});

    // Prefixes shared by every refusal of a badly read record argument. A missing key gets a
    // different text, "command ... missing required key ...", with no such prefix.
    const std::string video_frame = "invalid args `video` for command `save_local_video`: ";
    const std::string blueprint_frame = "invalid args `blueprint` for command `save_local_blueprint`: ";
    struct Case {
        const char* command;
        json payload;
        std::string expected;  // the error text, or "" for success
    } cases[] = {
        {"save_local_video", json::object(), "command save_local_video missing required key video"},
        {"save_local_video", {{"video", no_status}}, video_frame + "missing field `status`"},
        {"save_local_video", {{"video", named_by_number}}, video_frame + "invalid type: integer `5`, expected a string"},
        {"save_local_video", {{"video", codec_and_width}}, video_frame + "invalid type: integer `5`, expected a string"},
        {"save_local_video", {{"video", "x"}}, video_frame + "invalid type: string \"x\", expected struct LocalVideo"},
        {"save_local_video", {{"video", nullptr}}, video_frame + "invalid type: null, expected struct LocalVideo"},
        {"save_local_video", {{"video", video_array(8)}}, ""},
        {"save_local_video", {{"video", video_array(7)}},
         video_frame + "invalid length 7, expected struct LocalVideo with 26 elements"},
        {"save_local_video", {{"video", video_array(27)}}, video_frame + "invalid length 27, expected fewer elements in array"},
        {"save_local_blueprint", {{"blueprint", blueprint_array(14)}}, ""},
        {"save_local_blueprint", {{"blueprint", blueprint_array(13)}}, ""},
        {"save_local_blueprint", {{"blueprint", blueprint_array(12)}},
         blueprint_frame + "invalid length 12, expected struct LocalBlueprint with 14 elements"},
        {"save_local_blueprint", {{"blueprint", blueprint_array(15)}},
         blueprint_frame + "invalid length 15, expected fewer elements in array"},
        {"save_local_blueprint", {{"blueprint", bad_ids}}, blueprint_frame + "invalid type: integer `2`, expected a string"},
        {"save_local_production_guide", {{"guide", json::array({"g1", "b1"})}},
         "invalid args `guide` for command `save_local_production_guide`: invalid type: sequence, expected struct "
         "LocalProductionGuide"},
        {"save_local_production_guide", {{"guide", json::object()}},
         "invalid args `guide` for command `save_local_production_guide`: missing field `production_guide_id`"},
        {"delete_local_blueprint", {{"blueprintId", 3u}},
         "invalid args `blueprintId` for command `delete_local_blueprint`: invalid type: integer `3`, expected a string"},
        {"delete_local_production_guide", json::object(),
         "command delete_local_production_guide missing required key productionGuideId"},
        {"rename_local_production_guide", json::object(),
         "command rename_local_production_guide missing required key productionGuideId"},
        {"rename_local_production_guide", {{"productionGuideId", "g1"}},
         "command rename_local_production_guide missing required key name"},
        {"rename_local_production_guide", {{"productionGuideId", "g1"}, {"name", nullptr}},
         "invalid args `name` for command `rename_local_production_guide`: invalid type: null, expected a string"},
        {"load_production_guide_preferences", json::object(),
         "command load_production_guide_preferences missing required key destination"},
        {"save_production_guide_preferences", {{"destination", "heygen"}},
         "command save_production_guide_preferences missing required key preferences"},
        {"save_production_guide_preferences", {{"destination", "heygen"}, {"preferences", nullptr}}, ""},
        {"list_local_production_guides", {{"sync", "yes"}},
         "invalid args `sync` for command `list_local_production_guides`: invalid type: string \"yes\", expected a "
         "boolean"},
        {"save_comparison_history", {{"videoIds", {"a", "b"}}, {"videoNames", {"A", "B"}}, {"result", nullptr}}, ""},
    };
    // The table is built once; the app is not, see below.
    auto table = all_commands();
    for (const auto& c : cases) {
        // A fresh signed-in app per case, so a record saved by an accepted case cannot make a
        // later refused case's storage folder non-empty and fail its is_empty check.
        SignedInApp s;
        auto outcome = run_command(table, s.app(), c.command, c.payload);
        std::string label = std::string(c.command) + " " + c.payload.dump();
        // Success is expected exactly when no error text is given; the label carries the payload
        // into the failure message.
        EXPECT_EQ(outcome.ok, c.expected.empty()) << label << ": " << outcome.text;
        if (!c.expected.empty()) {
            EXPECT_EQ(outcome.text, c.expected) << label;
            // A refused call writes nothing.
            EXPECT_TRUE(std::filesystem::is_empty(s.root())) << label;
        }
    }
}

// Whatever one command saves, the matching list command must return, with extra keys kept or
// dropped as the reader decides.
TEST(StoreCommands, stored_records_come_back_in_later_answers) {
    SignedInApp s;
    auto table = all_commands();
    json guide = guide_object();
    // scene_workspace is not among guide_object's keys; the listed guide must still carry it
    // unchanged.
    guide["scene_workspace"] = {{"scenes", {1, 2}}};
    ASSERT_TRUE(run_command(table, s.app(), "save_local_production_guide", {{"guide", guide}}).ok);
    // A null sync is accepted here, while the edge-case test refuses the string "yes" for the same
    // key.
    auto guides = run_command(table, s.app(), "list_local_production_guides", {{"sync", nullptr}});
    ASSERT_TRUE(guides.ok);
    EXPECT_EQ(json::parse(guides.text)[0]["scene_workspace"], guide["scene_workspace"]);

    json video = video_object();
    // An unknown key is accepted on save and must not come back in the list answer, which has
    // exactly the 26 record fields.
    video["unknownKey"] = 1u;
    ASSERT_TRUE(run_command(table, s.app(), "save_local_video", {{"video", video}}).ok);
    auto videos = json::parse(run_command(table, s.app(), "list_local_videos", json::object()).text);
    EXPECT_FALSE(videos[0].contains("unknownKey"));
    EXPECT_EQ(videos[0].size(), 26u);

    // The 13-element form saves without the references element, so it comes back null.
    ASSERT_TRUE(run_command(table, s.app(), "save_local_blueprint", {{"blueprint", blueprint_array(13)}}).ok);
    auto blueprints = json::parse(run_command(table, s.app(), "list_local_blueprints", json::object()).text);
    EXPECT_TRUE(blueprints[0]["references"].is_null());
    EXPECT_EQ(blueprints[0]["product_service_id"], 5u);
}

// With no signed-in account the store commands behave as follows: list commands answer an empty
// list, preferences answer null, saves are refused with the sign-in message, and deletes or
// renames report the record as not found.
TEST(StoreCommands, answers_without_a_signed_in_account) {
    SignedInApp s(false);
    auto table = all_commands();
    struct Case {
        const char* command;
        json payload;
        bool ok;
        std::string expected;
    } cases[] = {
        {"list_local_videos", json::object(), true, "[]"},
        {"list_local_blueprints", json::object(), true, "[]"},
        {"list_comparison_history", json::object(), true, "[]"},
        {"list_local_production_guides", {{"sync", true}}, true, "[]"},
        {"load_production_guide_preferences", {{"destination", "heygen"}}, true, "null"},
        {"save_local_video", {{"video", video_object()}}, false, "Local account storage is not initialized. Sign in again."},
        {"save_local_blueprint", {{"blueprint", blueprint_array(14)}}, false,
         "Local account storage is not initialized. Sign in again."},
        {"delete_local_blueprint", {{"blueprintId", "b1"}}, false, "Blueprint not found."},
        {"save_local_production_guide", {{"guide", guide_object()}}, false,
         "Local account storage is not initialized. Sign in again."},
        {"delete_local_production_guide", {{"productionGuideId", "g1"}}, false, "Production Guide not found."},
        {"rename_local_production_guide", {{"productionGuideId", "g1"}, {"name", "n"}}, false,
         "Production Guide not found."},
        {"save_production_guide_preferences", {{"destination", "x"}, {"preferences", 1u}}, false,
         "Local account storage is not initialized. Sign in again."},
    };
    for (const auto& c : cases) {
        auto outcome = run_command(table, s.app(), c.command, c.payload);
        EXPECT_EQ(outcome.ok, c.ok) << c.command;
        EXPECT_EQ(outcome.text, c.expected) << c.command;
    }
    // None of these calls, reads included, may create the accounts folder under the app data
    // folder.
    EXPECT_FALSE(std::filesystem::exists(s.app_data() / "accounts"));
}

// Checks the program's own command table by name and mode, then drives a save, a list and a
// refusal through dispatch_command rather than run_command.
TEST(StoreCommands, are_in_the_program_table_and_answer_through_the_dispatcher) {
    struct Case {
        const char* name;
        Mode mode;
    } cases[] = {
        {"desktop_bootstrap", Mode::async},          {"list_local_videos", Mode::sync},
        {"save_local_video", Mode::sync},            {"list_local_blueprints", Mode::sync},
        {"save_local_blueprint", Mode::sync},        {"delete_local_blueprint", Mode::sync},
        {"list_local_production_guides", Mode::async}, {"save_local_production_guide", Mode::sync},
        {"delete_local_production_guide", Mode::sync}, {"rename_local_production_guide", Mode::sync},
        {"load_production_guide_preferences", Mode::sync}, {"save_production_guide_preferences", Mode::sync},
        {"save_comparison_history", Mode::sync},     {"list_comparison_history", Mode::sync},
    };
    for (const auto& c : cases) {
        // find_command looks in the program table, not in the all_commands list the other tests
        // use, so this also proves the commands are registered.
        const CommandSpec* spec = find_command(c.name);
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_EQ(spec->mode, c.mode) << c.name;
    }

    SignedInApp s;
    // Each call blocks on the promise until the Reply fires, which lets the async
    // list_local_production_guides be read in the same way as the synchronous commands.
    auto call = [&](std::string name, json args) {
        std::promise<Answer> answered;
        CommandCall command{std::move(name), std::move(args), Reply([&](Answer a) { answered.set_value(std::move(a)); })};
        EXPECT_TRUE(dispatch_command(s.app(), command));
        return answered.get_future().get();
    };
    EXPECT_TRUE(call("save_local_production_guide", {{"guide", guide_object()}}).ok);
    // The sync key is left out entirely here, and the list is still expected to answer with the
    // guide saved just before.
    auto listed = call("list_local_production_guides", json::object());
    ASSERT_TRUE(listed.ok) << listed.text;
    EXPECT_EQ(json::parse(listed.text)[0]["production_guide_id"], "g1");
    // An empty array is read as a blueprint of length 0 and refused with the same length message
    // as the 12-element case, sent back through the reply.
    auto refused = call("save_local_blueprint", {{"blueprint", json::array()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "invalid args `blueprint` for command `save_local_blueprint`: invalid length 0, expected "
                            "struct LocalBlueprint with 14 elements");
}

}  // namespace
}  // namespace kelvaro
