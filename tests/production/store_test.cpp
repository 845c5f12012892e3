// The Blueprint and Production Guide stores and the guide preferences: exact file forms,
// ordering and limits, tolerant reads with the unreadable file set aside, and concurrent changes
// that lose nothing.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "production/blueprint_store.h"
#include "production/commands.h"
#include "production/guide_preferences.h"
#include "production/guide_store.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::run_command;
using test::SignedInApp;
using test::write_file;

// A blueprint with fixed values in the fields the tests don't vary; the job tells apart successive
// saves of the same id.
LocalBlueprint blueprint(std::string id, std::string job = "job") {
    LocalBlueprint b;
    b.blueprint_id = std::move(id);
    b.created_at = "2026-01-01T00:00:00.000Z";
    b.source_type = "single";
    b.source_video_ids = {"v1"};
    b.product_service_name = "Soap";
    b.format_name = "Talking head";
    b.job_uuid = std::move(job);
    return b;
}

LocalProductionGuide guide(std::string id, std::string job = "job") {
    LocalProductionGuide g;
    g.production_guide_id = std::move(id);
    g.blueprint_id = "b1";
    g.blueprint_title = "Title";
    g.product_service_name = "Soap";
    g.guide_type = "self_shoot";
    g.created_at = "2026-01-01T00:00:00.000Z";
    g.job_uuid = std::move(job);
    return g;
}

// Serves both record kinds; if constexpr picks the id field at compile time, so only the branch
// that matches the type is compiled.
template <typename Record>
std::vector<std::string> ids(const std::vector<Record>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        if constexpr (std::is_same_v<Record, LocalBlueprint>)
            out.push_back(r.blueprint_id + ":" + r.job_uuid);
        else
            out.push_back(r.production_guide_id + ":" + r.job_uuid);
    }
    return out;
}

using Ids = std::vector<std::string>;

TEST(BlueprintStore, writes_pretty_records_and_keeps_first_save_position) {
    SignedInApp s;
    auto first = blueprint("b1");
    first.product_service_id = 7;
    first.references = nlohmann::json{{"scene_images", {"/r/1.jpg"}}};
    ASSERT_TRUE(save_local_blueprint(s.app(), first));
    // The exact file form: a two-space indent, fields in a fixed order rather than alphabetical,
    // unset fields written as null, source_video_names as an empty array, and no trailing newline.
    EXPECT_EQ(read_file(s.root() / "blueprints.json"), R"([
  {
    "blueprint_id": "b1",
    "created_at": "2026-01-01T00:00:00.000Z",
    "source_type": "single",
    "source_video_ids": [
      "v1"
    ],
    "source_video_names": [],
    "comparison_id": null,
    "product_service_id": 7,
    "product_service_mode": null,
    "product_service_name": "Soap",
    "format_id": null,
    "format_name": "Talking head",
    "job_uuid": "job",
    "blueprint": null,
    "references": {
      "scene_images": [
        "/r/1.jpg"
      ]
    }
  }
])");
    // A new id goes to the front, giving b2 then b1. Saving b1 again replaces it where it stands,
    // so the order is b2:job then b1:again.
    ASSERT_TRUE(save_local_blueprint(s.app(), blueprint("b2")));
    ASSERT_TRUE(save_local_blueprint(s.app(), blueprint("b1", "again")));
    EXPECT_EQ(ids(load_local_blueprints(s.app())), (Ids{"b2:job", "b1:again"}));
}

TEST(BlueprintStore, duplicates_unknown_ids_and_the_last_delete) {
    SignedInApp s;
    auto file = s.root() / "blueprints.json";
    // The file is written directly, so it can hold two records with the id "x".
    write_file(file, blueprints_to_pretty({blueprint("x", "1"), blueprint("y"), blueprint("x", "2")}));
    // Only the first "x" is replaced; the later duplicate x:2 stays in place.
    ASSERT_TRUE(save_local_blueprint(s.app(), blueprint("x", "3")));
    EXPECT_EQ(ids(load_local_blueprints(s.app())), (Ids{"x:3", "y:job", "x:2"}));

    std::string before = read_file(file);
    // Ids are compared with case: "X" is not found and the file keeps its bytes.
    EXPECT_EQ(delete_local_blueprint(s.app(), "X").error(), "Blueprint not found.");
    EXPECT_EQ(read_file(file), before);

    // Deleting "x" removes both records with that id, since the file is an empty array once "y" is
    // also deleted.
    ASSERT_TRUE(delete_local_blueprint(s.app(), "x"));
    ASSERT_TRUE(delete_local_blueprint(s.app(), "y"));
    EXPECT_EQ(read_file(file), "[]");
}

TEST(BlueprintStore, unreadable_store_lists_empty_and_is_set_aside_by_the_next_save) {
    SignedInApp s;
    auto file = s.root() / "blueprints.json";
    // Valid JSON whose record lacks the required fields makes the whole store unreadable.
    std::string broken = R"([{"blueprint_id":"lacks-everything"}])";
    write_file(file, broken);
    auto listed = run_command(production_commands(), s.app(), "list_local_blueprints", nlohmann::json::object());
    // Listing an unreadable store gives an empty list, not an error.
    EXPECT_EQ(listed.text, "[]");
    // Deleting finds nothing and writes nothing.
    EXPECT_EQ(delete_local_blueprint(s.app(), "lacks-everything").error(), "Blueprint not found.");
    EXPECT_EQ(read_file(file), broken);

    // The save moves the unreadable file aside under a name beginning
    // "blueprints.json.unreadable-", then writes a new store holding only the new record.
    ASSERT_TRUE(save_local_blueprint(s.app(), blueprint("new")));
    auto aside = test::names_beginning(s.root(), "blueprints.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(s.root() / aside[0]), broken);
    EXPECT_EQ(ids(load_local_blueprints(s.app())), (Ids{"new:job"}));
    // No temporary files remain in the folder after the save.
    EXPECT_TRUE(test::temp_files_in(s.root()).empty());
}

TEST(GuideStore, keeps_further_keys_and_at_most_500_records) {
    SignedInApp s;
    auto g = guide("g1");
    // Keys the record type has no field for travel in extra_fields.
    g.extra_fields["scene_workspace"] = {{"z", 1}, {"a", nullptr}};
    g.extra_fields["_blueprint_record"] = {{"blueprint", "body"}};
    ASSERT_TRUE(save_local_production_guide(s.app(), g));
    // Extra keys come after the known fields, ordered by key (_blueprint_record before
    // scene_workspace); keys inside them are sorted too (a before z).
    EXPECT_EQ(read_file(s.root() / "production-guides.json"), R"([
  {
    "production_guide_id": "g1",
    "blueprint_id": "b1",
    "blueprint_title": "Title",
    "name": null,
    "product_service_name": "Soap",
    "product_service_url": null,
    "guide_type": "self_shoot",
    "platform_key": null,
    "platform_name": null,
    "visual_preferences": null,
    "references": null,
    "version_number": null,
    "created_at": "2026-01-01T00:00:00.000Z",
    "job_uuid": "job",
    "guide": null,
    "_blueprint_record": {
      "blueprint": "body"
    },
    "scene_workspace": {
      "a": null,
      "z": 1
    }
  }
])");
    // The rename trims whitespace and returns the name as it was stored.
    auto renamed = rename_local_production_guide(s.app(), "g1", "  New name\n");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(*renamed, "New name");
    auto stored = load_local_production_guides(s.app());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "New name");
    // A rename keeps the extra keys as they were.
    EXPECT_EQ(stored[0].extra_fields, g.extra_fields);

    // A store grown past the limit (by a merge) is cut back by any save.
    std::vector<LocalProductionGuide> many;
    // 503 records are written directly, past the 500 limit that saves apply.
    for (int i = 0; i < 503; ++i) many.push_back(guide("m" + std::to_string(i)));
    ASSERT_TRUE(write_local_production_guides(s.app(), many));
    // Replacing m1 leaves it at index 1 and cuts the store to its first 500 records, dropping m500
    // to m502.
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("m1", "replaced")));
    auto cut = load_local_production_guides(s.app());
    ASSERT_EQ(cut.size(), 500u);
    EXPECT_EQ(cut[1].job_uuid, "replaced");
    EXPECT_EQ(cut.back().production_guide_id, "m499");
    // A new id goes to the front, so m499 falls off the end and m498 becomes the last record.
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("fresh")));
    cut = load_local_production_guides(s.app());
    ASSERT_EQ(cut.size(), 500u);
    EXPECT_EQ(cut.front().production_guide_id, "fresh");
    EXPECT_EQ(cut.back().production_guide_id, "m498");
}

TEST(GuideStore, rename_trims_counts_characters_and_checks_before_reading) {
    SignedInApp s;
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("g1")));
    std::string e_acute = "\xC3\xA9";  // two bytes, one character
    // Both are Unicode spaces, and the second case shows that the trim removes them as well.
    std::string nbsp = "\xC2\xA0", ideographic_space = "\xE3\x80\x80";
    auto repeat = [](const std::string& part, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += part;
        return out;
    };
    // The limit is 120 characters, not bytes: 120 copies of the two-byte e_acute are stored and
    // 121 are refused. The "missing" id still gets the length and empty-name errors, so the name
    // is checked before the store is read.
    struct Case {
        std::string id;
        std::string name;
        std::string expected;  // the stored name, or the error text
    } cases[] = {
        {"g1", "\t name \r\n", "name"},
        {"g1", nbsp + "inner  space" + ideographic_space, "inner  space"},
        {"g1", repeat(e_acute, 120), repeat(e_acute, 120)},
        {"g1", repeat(e_acute, 121), "Production Guide name is too long."},
        {"missing", repeat("a", 121), "Production Guide name is too long."},
        {"missing", " \n ", "Production Guide name cannot be empty."},
        {"missing", "ok", "Production Guide not found."},
    };
    for (const auto& c : cases) {
        auto outcome = run_command(production_commands(), s.app(), "rename_local_production_guide",
                                   {{"productionGuideId", c.id}, {"name", c.name}});
        // Success answers with JSON of name and ok, keys sorted; failure answers with the plain
        // error text.
        if (outcome.ok)
            EXPECT_EQ(outcome.text, nlohmann::json({{"name", c.expected}, {"ok", true}}).dump()) << c.name;
        else
            EXPECT_EQ(outcome.text, c.expected) << c.name;
    }
}

TEST(GuideStore, duplicates_and_unknown_ids) {
    SignedInApp s;
    auto file = s.root() / "production-guides.json";
    write_file(file, production_guides_to_pretty({guide("x", "1"), guide("y"), guide("x", "2")}));
    // With duplicate ids, only the first "x" is renamed; the third record keeps no name.
    ASSERT_TRUE(rename_local_production_guide(s.app(), "x", "first"));
    auto stored = load_local_production_guides(s.app());
    EXPECT_EQ(stored[0].name, "first");
    EXPECT_FALSE(stored[2].name.has_value());
    std::string before = read_file(file);
    auto missing = run_command(production_commands(), s.app(), "delete_local_production_guide",
                               {{"productionGuideId", "nope"}});
    EXPECT_EQ(missing.text, "Production Guide not found.");
    EXPECT_EQ(read_file(file), before);
    // Deleting "x" removes both of its records, leaving only y.
    auto deleted = run_command(production_commands(), s.app(), "delete_local_production_guide",
                               {{"productionGuideId", "x"}});
    EXPECT_EQ(deleted.text, R"({"ok":true})");
    EXPECT_EQ(ids(load_local_production_guides(s.app())), (Ids{"y:job"}));
}

TEST(GuideStore, concurrent_saves_renames_and_blueprint_saves_lose_nothing) {
    SignedInApp s;
    // Six threads each make twelve guides and twelve blueprints, 72 of each, which stays under the
    // 500 limit. A lost update would show as a missing record or as a guide without its new name.
    constexpr int kThreads = 6, kEach = 12;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto id = "t" + std::to_string(t) + "-" + std::to_string(i);
                EXPECT_TRUE(save_local_production_guide(s.app(), guide(id)));
                EXPECT_TRUE(rename_local_production_guide(s.app(), id, "named " + id));
                EXPECT_TRUE(save_local_blueprint(s.app(), blueprint(id)));
            }
        });
    for (auto& thread : threads) thread.join();
    auto guides = load_local_production_guides(s.app());
    ASSERT_EQ(guides.size(), static_cast<std::size_t>(kThreads * kEach));
    for (const auto& g : guides) EXPECT_EQ(g.name, "named " + g.production_guide_id);
    EXPECT_EQ(load_local_blueprints(s.app()).size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(GuidePreferences, destination_keys_values_and_unreadable_files) {
    SignedInApp s;
    auto save = [&](const std::string& destination, const nlohmann::json& value) {
        return run_command(production_commands(), s.app(), "save_production_guide_preferences",
                           {{"destination", destination}, {"preferences", value}});
    };
    auto load = [&](const std::string& destination) {
        return run_command(production_commands(), s.app(), "load_production_guide_preferences",
                           {{"destination", destination}})
            .text;
    };
    auto file = s.root() / "production-guide-preferences.json";
    // Valid JSON, but an array rather than an object, so the preferences file is unreadable.
    write_file(file, R"(["an", "array"])");
    // An unreadable file loads as null for any destination.
    EXPECT_EQ(load("anything"), "null");

    // The destination is trimmed and lowercased, and returned in that form.
    EXPECT_EQ(save(" HeyGen ", {{"voice", "calm"}}).text, R"({"destination":"heygen","ok":true})");
    EXPECT_EQ(load("HEYGEN"), R"({"voice":"calm"})");
    // A trailing em space is trimmed too, and null is stored as a value of its own.
    EXPECT_EQ(save("Self_Shoot\u2003", nullptr).text, R"({"destination":"self_shoot","ok":true})");
    EXPECT_EQ(load("self_shoot"), "null");
    EXPECT_EQ(save("\u0130stanbul", 1).text, "{\"destination\":\"i\u0307stanbul\",\"ok\":true}");
    // A destination that is empty after trimming is refused.
    EXPECT_EQ(save(" \t", 1).text, "Production Guide destination is required.");
    // The first save replaced the array with an object: keys sorted, two-space indent, no trailing
    // newline.
    EXPECT_EQ(read_file(file), "{\n  \"heygen\": {\n    \"voice\": \"calm\"\n  },\n  \"i\u0307stanbul\": 1,\n"
                               "  \"self_shoot\": null\n}");
    // The array file was set aside exactly once, with its content unchanged.
    auto aside = test::names_beginning(s.root(), "production-guide-preferences.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(s.root() / aside[0]), R"(["an", "array"])");
}

}  // namespace
}  // namespace kelvaro
