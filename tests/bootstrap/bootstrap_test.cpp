// The desktop bootstrap: the account identity, the stored scope, and the one-time move of older
// data into the account's folder with its path rewrite, run on a seeded older layout.
#include <gtest/gtest.h>

#include "desktop/bootstrap/bootstrap.h"
#include "desktop/bootstrap/commands.h"
#include "desktop/bootstrap/legacy_move.h"
#include "account/session_token.h"
#include "library/library_file.h"
#include "production/blueprint_store.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::SignedInApp;
using test::write_file;
namespace fs = std::filesystem;

TEST(Bootstrap, account_identity_prefers_a_usable_id_then_the_email) {
    struct Case {
        nlohmann::json account;
        std::optional<std::string> expected;
    } cases[] = {
        {{{"id", 7}}, "id:7"},
        {{{"id", " 7\t"}, {"email", "x@y"}}, "id:7"},
        {{{"id", "Ab-9"}}, "id:Ab-9"},
        {{{"id", -7}, {"email", " Mixed@Example.COM "}}, "email:mixed@example.com"},
        {{{"id", 7.5}, {"email", "x@y"}}, "email:x@y"},
        {{{"id", 7.0}, {"email", "x@y"}}, "email:x@y"},
        {{{"id", "\u3000 "}, {"email", "\u00C9@X"}}, "email:\u00C9@x"},
        {{{"id", true}, {"email", "  "}}, std::nullopt},
        {{{"id", nullptr}}, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(account_identity(c.account), c.expected) << c.account.dump();
    // A numeric and a string id 42 map to the same scope, so the account folder does not depend on
    // the id's JSON type.
    EXPECT_EQ(account_scope(*account_identity({{"id", 42}})), account_scope(*account_identity({{"id", "42"}})));
}

// After each refused reply, the state file's bytes must equal those written before any call.
TEST(Bootstrap, refusals_leave_desktop_state_unchanged) {
    SignedInApp s(false);
    DesktopState state;
    state.email = "me@example.com";
    ASSERT_TRUE(write_desktop_state(s.app(), state));
    auto state_file = s.app_data() / "desktop-state.json";
    std::string before = read_file(state_file);
    struct Case {
        nlohmann::json reply;
        const char* expected;
    } cases[] = {
        {nlohmann::json::array(), "Account information is missing from desktop bootstrap."},
        {{{"user", {{"id", 1}}}}, "Account information is missing from desktop bootstrap."},
        {{{"account", nullptr}}, "Account identity is unavailable. Sign in again."},
        {{{"account", {{"email", ""}}}}, "Account identity is unavailable. Sign in again."},
    };
    for (const auto& c : cases) {
        auto applied = apply_desktop_bootstrap(s.app(), c.reply);
        ASSERT_FALSE(applied) << c.reply.dump();
        EXPECT_EQ(applied.error(), c.expected);
        EXPECT_EQ(read_file(state_file), before);
    }
}

// The older layout: folders and store files directly in the application data folder, with
// paths in the library and the Blueprints that point into it.
struct OldLayout {
    // `old` is the data folder as text, the prefix of every stored path written here. The
    // sibling's `old + "x"` path checks that rewriting matches whole folder names, not a bare
    // string prefix. Its frame path equal to `old` itself checks the folder alone.
    explicit OldLayout(const fs::path& data) : old(data.string()) {
        write_file(data / "videos/2026-01-01/vid_1.mp4", "video bytes");
        write_file(data / "evidence/v1/frame_0.jpg", "frame");
        write_file(data / "blueprints/b1/references/scene_01.jpg", "scene");
        LocalVideo v;
        v.video_id = "v1";
        v.original_filename = v.stored_filename = v.display_name = "clip.mp4";
        v.stored_path = old + "/videos/2026-01-01/vid_1.mp4";
        v.source_url = old + "/videos/not-a-path";
        v.imported_at = "2026-01-01T00:00:00+00:00";
        v.status = "tessary_ready";
        v.thumbnail_path = old + "/evidence/v1/thumb.jpg";
        v.frames = {{{"path", old + "/evidence/v1/frame_0.jpg"}, {"time_seconds", 0.0}}};
        v.tessary = nlohmann::json{{"note", old + "/videos/inside-tessary"}};
        LocalVideo sibling = v;
        sibling.video_id = "v2";
        sibling.stored_path = old + "x/videos/elsewhere.mp4";  // a sibling folder, not the old one
        sibling.thumbnail_path.reset();
        sibling.frames = {{{"path", old}}};
        write_file(data / "library.json", videos_to_pretty({v, sibling}));
        LocalBlueprint b;
        b.blueprint_id = "b1";
        b.created_at = b.source_type = b.product_service_name = b.format_name = b.job_uuid = "x";
        b.references = nlohmann::json{{"scene_images", {old + "/blueprints/b1/references/scene_01.jpg"}}, {"count", 1}};
        write_file(data / "blueprints.json", blueprints_to_pretty({b}));
        // Not JSON, so moving it must not depend on reading it.
        write_file(data / "production-guides.json", "guides, not even read");
        write_file(data / "production-guide-preferences.json", "{}");
        write_file(data / "comparison-history.json", "[]");
    }
    std::string old;
};

TEST(Bootstrap, moves_older_data_once_and_rewrites_paths_into_the_account_folder) {
    SignedInApp s(false);
    auto data = s.app_data();
    OldLayout layout(data);
    nlohmann::json reply = {{"account", {{"id", 42}, {"email", "x@y"}}}, {"credits", 3}};
    // Account id 42 gives identity "id:42", whose scope names the account folder.
    ASSERT_TRUE(apply_desktop_bootstrap(s.app(), reply));

    std::string scope = account_scope("id:42");
    EXPECT_EQ(read_desktop_state(s.app()).local_account_scope, scope);
    auto root = data / "accounts" / scope;
    EXPECT_EQ(root, s.root());
    std::string now = root.string();
    // Each older folder and store file must end up only in the account folder.
    for (auto name : {"videos", "evidence", "blueprints", "library.json", "blueprints.json", "production-guides.json",
                      "production-guide-preferences.json", "comparison-history.json"}) {
        EXPECT_TRUE(fs::exists(root / name)) << name;
        EXPECT_FALSE(fs::exists(data / name)) << name;
    }
    EXPECT_EQ(read_file(root / "videos/2026-01-01/vid_1.mp4"), "video bytes");
    EXPECT_EQ(read_file(root / "production-guides.json"), "guides, not even read");

    auto videos = read_library_file(root / "library.json");
    ASSERT_EQ(videos.size(), 2u);
    // Path fields are rewritten to the new prefix: stored path, thumbnail and frame paths.
    // `source_url` and the text inside `tessary` keep the old prefix.
    EXPECT_EQ(videos[0].stored_path, now + "/videos/2026-01-01/vid_1.mp4");
    EXPECT_EQ(videos[0].thumbnail_path, now + "/evidence/v1/thumb.jpg");
    EXPECT_EQ(videos[0].frames[0]["path"], now + "/evidence/v1/frame_0.jpg");
    EXPECT_EQ(videos[0].source_url, layout.old + "/videos/not-a-path");
    EXPECT_EQ((*videos[0].tessary)["note"], layout.old + "/videos/inside-tessary");
    // The sibling-folder path stays as written, while a frame path equal to the old folder becomes
    // the account folder.
    EXPECT_EQ(videos[1].stored_path, layout.old + "x/videos/elsewhere.mp4");
    EXPECT_EQ(videos[1].frames[0]["path"], now);
    auto blueprints = parse_blueprint_list(read_file(root / "blueprints.json"));
    ASSERT_TRUE(blueprints);
    EXPECT_EQ((*blueprints)[0].references,
              (nlohmann::json{{"scene_images", {now + "/blueprints/b1/references/scene_01.jpg"}}, {"count", 1}}));

    // The marker records the scope and is written as indented JSON with `migrated_at` as its first
    // key.
    auto marker = nlohmann::json::parse(read_file(data / kLegacyMarkerFileName));
    EXPECT_EQ(marker["scope"], scope);
    EXPECT_TRUE(read_file(data / kLegacyMarkerFileName).starts_with("{\n  \"migrated_at\": \""));

    // A second bootstrap moves nothing: not even new data that appeared in the old places.
    std::string library_bytes = read_file(root / "library.json");
    write_file(data / "videos/late.mp4", "late");
    ASSERT_TRUE(apply_desktop_bootstrap(s.app(), reply));
    EXPECT_TRUE(fs::exists(data / "videos/late.mp4"));
    EXPECT_EQ(read_file(root / "library.json"), library_bytes);

    // Without the marker (a run that failed at its end), nothing is renamed over the account's
    // files and no path is rewritten a second time.
    fs::remove(data / kLegacyMarkerFileName);
    ASSERT_TRUE(apply_desktop_bootstrap(s.app(), reply));
    EXPECT_TRUE(fs::exists(data / "videos/late.mp4"));
    EXPECT_FALSE(fs::exists(root / "videos/late.mp4"));
    EXPECT_EQ(read_library_file(root / "library.json")[0].stored_path, now + "/videos/2026-01-01/vid_1.mp4");
    EXPECT_EQ(read_file(root / "library.json"), library_bytes);
    EXPECT_TRUE(fs::exists(data / kLegacyMarkerFileName));
}

// The account already holds a library that is not JSON and a Blueprint list that fails to parse;
// both must keep their bytes.
TEST(Bootstrap, unreadable_account_stores_are_left_untouched) {
    SignedInApp s(false);
    auto data = s.app_data();
    OldLayout layout(data);
    auto root = data / "accounts" / account_scope("email:x@y");
    write_file(root / "library.json", "not a library");
    write_file(root / "blueprints.json", "[{\"broken\": true}]");
    // "X@Y" lowers to "x@y", the identity whose scope was used to build `root` above.
    ASSERT_TRUE(apply_desktop_bootstrap(s.app(), {{"account", {{"email", "X@Y"}}}}));
    EXPECT_EQ(read_file(root / "library.json"), "not a library");
    EXPECT_EQ(read_file(root / "blueprints.json"), "[{\"broken\": true}]");
    // The older files could not be moved over them and stay where they were.
    EXPECT_TRUE(fs::exists(data / "library.json"));
    EXPECT_TRUE(fs::exists(data / "blueprints.json"));
    // The videos folder had no counterpart in the account, so it was moved even though the store
    // files could not be.
    EXPECT_TRUE(fs::exists(root / "videos/2026-01-01/vid_1.mp4"));
    EXPECT_TRUE(fs::exists(data / kLegacyMarkerFileName));
}

// With no older data, bootstrap still creates the account folder and writes a marker holding only
// `migrated_at` and `scope`. The time ends in "+00:00", a UTC offset.
TEST(Bootstrap, fresh_installation_only_writes_the_marker) {
    SignedInApp s(false);
    ASSERT_TRUE(apply_desktop_bootstrap(s.app(), {{"account", {{"id", "acct-1"}}}}));
    auto data = s.app_data();
    EXPECT_TRUE(fs::is_directory(data / "accounts" / account_scope("id:acct-1")));
    auto marker = nlohmann::json::parse(read_file(data / kLegacyMarkerFileName));
    EXPECT_EQ(marker.size(), 2u);
    EXPECT_TRUE(marker["migrated_at"].get<std::string>().ends_with("+00:00"));
}

// Without a stored token, the command refuses and makes no request. With one, it sends a GET
// carrying the bearer token and applies the reply, so the state's scope becomes that of "id:9".
TEST(Bootstrap, command_fetches_the_document_and_answers_it_unchanged) {
    auto service = test::ServiceDouble::start();
    SignedInApp s(false, service->base_url());
    auto no_token = test::run_command(bootstrap_commands(), s.app(), "desktop_bootstrap", {});
    EXPECT_EQ(no_token.text, "No desktop session is stored. Sign in again.");
    EXPECT_TRUE(service->requests().empty());

    ASSERT_TRUE(store_session_token(s.app(), "token-1"));
    nlohmann::json reply = {{"account", {{"id", 9}, {"plan", "pro"}}}, {"zeta", {1.0, 2}}, {"alpha", nullptr}};
    service->script("GET", "/desktop/bootstrap.php", test::ScriptedReply::json(200, reply));
    auto answered = test::run_command(bootstrap_commands(), s.app(), "desktop_bootstrap", {});
    ASSERT_TRUE(answered.ok) << answered.text;
    // The answer is the reply serialized compactly with its keys in sorted order; 1.0 stays a
    // float and 2 stays an integer.
    EXPECT_EQ(answered.text, R"({"account":{"id":9,"plan":"pro"},"alpha":null,"zeta":[1.0,2]})");
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/desktop/bootstrap.php");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-1");
    EXPECT_EQ(read_desktop_state(s.app()).local_account_scope, account_scope("id:9"));
}

}  // namespace
}  // namespace kelvaro
