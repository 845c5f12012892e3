// The Video Inbox relay and the import of Tessaries made on the web, against the service double.
#include <gtest/gtest.h>

#include <thread>

#include "video/video_fixture.h"

namespace kelvaro {
namespace {

using test::Outcome;
using test::ScriptedReply;
using test::ServedAccount;

// Each case runs one relay command and checks the single request the double received. The bodies
// show the rules: keys are sorted, optional arguments that are absent or null are sent as null,
// empty strings and unknown status words pass through unchanged, and quotes and non-ASCII text are
// kept.
TEST(VideoInbox, relays_requests_and_replies_unchanged) {
    ServedAccount served;
    struct Case {
        const char* command;
        nlohmann::json args;
        std::string method;
        std::string path;
        std::string body;
    } cases[] = {
        {"desktop_video_inbox", nlohmann::json::object(), "GET", "/api/video-inbox/desktop.php", ""},
        {"desktop_video_inbox_status", {{"inboxUuid", "i1"}, {"status", "claimed"}}, "POST", "/api/video-inbox/status.php",
         R"({"error_code":null,"inbox_uuid":"i1","status":"claimed","tessary_uuid":null})"},
        {"desktop_video_inbox_status",
         {{"inboxUuid", ""}, {"status", "no-such-word"}, {"tessaryUuid", ""}, {"errorCode", nullptr}}, "POST",
         "/api/video-inbox/status.php", R"({"error_code":null,"inbox_uuid":"","status":"no-such-word","tessary_uuid":""})"},
        {"desktop_video_inbox_status",
         {{"inboxUuid", "signup-7"}, {"status", "failed"}, {"errorCode", "Déjà \"vu\""}}, "POST",
         "/api/video-inbox/status.php",
         R"({"error_code":"Déjà \"vu\"","inbox_uuid":"signup-7","status":"failed","tessary_uuid":null})"},
        {"desktop_web_tessarys", nlohmann::json::object(), "GET", "/api/desktop/web-tessarys/", ""},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so `requests()` holds only this case's call.
        served.service->clear_requests();
        nlohmann::json reply = {{"items", {{{"inbox_uuid", "i1"}}}}, {"ok", true}};
        // The double is scripted with the path after its first four characters. For example,
        // "/api/video-inbox/desktop.php" becomes "/video-inbox/desktop.php", which shows that the
        // double's paths are relative to "/api".
        served.service->script(c.method, c.path.substr(4), ScriptedReply::json(200, reply));
        auto outcome = served.run(c.command, c.args);
        ASSERT_TRUE(outcome.ok) << c.command << ": " << outcome.text;
        // The service's JSON reply comes back as the command's text, as `dump()` prints it.
        EXPECT_EQ(outcome.text, reply.dump()) << c.command;
        auto requests = served.service->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].path, c.path);
        EXPECT_TRUE(requests[0].query.empty());
        EXPECT_EQ(requests[0].body, c.body) << c.command;
        // The bearer token is the one `ServedAccount` stored and the double accepts.
        EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + test::kToken);
    }

    // On a 400 reply, the command answers with the reply's "message" text alone.
    served.service->script("POST", "/video-inbox/status.php",
                           ScriptedReply::json(400, {{"error", "invalid_status"}, {"message", "Unknown status."}}));
    EXPECT_EQ(served.run("desktop_video_inbox_status", {{"inboxUuid", "i"}, {"status", "x"}}).text, "Unknown status.");
    // Arguments are refused before the session is looked at.
    ASSERT_TRUE(served.account.fake.secrets.remove("Kelvaro", "desktop-session").has_value());
    EXPECT_TRUE(served.run("desktop_video_inbox_status", {{"inboxUuid", "i"}, {"status", "x"}, {"tessaryUuid", 5}})
                    .text.starts_with("invalid args `tessaryUuid` for command `desktop_video_inbox_status`"));
    EXPECT_EQ(served.run("desktop_video_inbox_status", {{"inboxUuid", "i"}}).text,
              "command desktop_video_inbox_status missing required key status");
    EXPECT_EQ(served.run("desktop_video_inbox", nlohmann::json::object()).text,
              "No desktop session is stored. Sign in again.");
}

TEST(WebTessary, imports_an_item_once_as_a_tessary_ready_record) {
    ServedAccount served;
    // The item has an extra key and an empty source URL. The title has spaces on both sides, and
    // `completed_at` is not a time.
    nlohmann::json item = {{"job_uuid", "wj-1"}, {"tessary", {{"hook", "h"}}}, {"title", "  Web title "},
                           {"source_url", ""}, {"duration_seconds", 12}, {"completed_at", "yesterday"}, {"extra", 1}};
    auto imported = served.run("import_web_tessary", {{"item", item}});
    ASSERT_TRUE(imported.ok) << imported.text;
    auto answer = nlohmann::json::parse(imported.text);
    std::string id = answer["video_id"];
    // The exact answer text: three keys in alphabetical order.
    EXPECT_EQ(imported.text, R"({"imported":true,"ok":true,"video_id":")" + id + R"("})");
    auto requests = served.service->requests();
    ASSERT_EQ(requests.size(), 1u);
    // Importing acknowledges the job to the service with only its job id.
    EXPECT_EQ(requests[0].path, "/api/desktop/web-tessarys/imported.php");
    EXPECT_EQ(requests[0].body, R"({"job_uuid":"wj-1"})");

    auto stored = test::stored_video(served.app(), id);
    // The web title is stored untrimmed, unlike the trimmed titles of local imports.
    EXPECT_EQ(stored.original_filename, "  Web title ");
    EXPECT_EQ(stored.display_name, "  Web title ");
    EXPECT_EQ(stored.stored_filename, "");
    EXPECT_EQ(stored.stored_path, "");
    EXPECT_EQ(stored.source_url, "");
    EXPECT_EQ(stored.status, "tessary_ready");
    EXPECT_EQ(stored.duration_seconds, 12.0);
    // The job id is stored with a "web:" prefix. Duplicates are found by that prefixed id.
    EXPECT_EQ(stored.analysis_job_uuid, "web:wj-1");
    EXPECT_EQ(stored.analysis_payment_source, "free_allowance");
    // `completed_at` is copied as it is, even when it is not a time.
    EXPECT_EQ(stored.analyzed_at, "yesterday");
    EXPECT_EQ(stored.tessary, (nlohmann::json{{"hook", "h"}}));
    EXPECT_TRUE(stored.frames.empty() && stored.shot_boundaries.empty());
    EXPECT_FALSE(stored.content_sha256 || stored.analysis_request_uuid || stored.thumbnail_path);

    // The same item again is a duplicate: no service call, no session needed, even without its
    // Tessary.
    ASSERT_TRUE(served.account.fake.secrets.remove("Kelvaro", "desktop-session").has_value());
    served.service->clear_requests();
    EXPECT_EQ(served.run("import_web_tessary", {{"item", {{"job_uuid", "wj-1"}}}}).text,
              R"({"duplicate":true,"imported":false,"ok":true})");
    EXPECT_TRUE(served.service->requests().empty());
    EXPECT_EQ(load_library(served.app()).size(), 1u);
}

// Rules shown by the cases. The job id must be a string, and an item that is not an object counts
// as having none. A missing "tessary" key is refused, but a null one is stored as no Tessary. A
// title that is not a string becomes "Web Tessary", while an empty one stays empty. The duration
// is kept only when it is a number. A `completed_at` that is empty or not a string gives the
// import's own time.
TEST(WebTessary, item_fields_fall_back_by_their_rules) {
    ServedAccount served;
    struct Case {
        const char* name;
        nlohmann::json item;
        std::string expected_error;  // empty: imported
        std::string display_name;
        std::optional<double> duration;
        std::optional<std::string> source_url;
        bool analyzed_now;
        bool has_tessary;
    } cases[] = {
        {"job id a number", {{"job_uuid", 5}, {"tessary", 1}}, "Web Tessary job id missing", "", {}, {}, false, false},
        {"job id null", {{"job_uuid", nullptr}, {"tessary", 1}}, "Web Tessary job id missing", "", {}, {}, false, false},
        {"not an object", nlohmann::json::array({1}), "Web Tessary job id missing", "", {}, {}, false, false},
        {"no tessary key", {{"job_uuid", "a"}}, "Web Tessary data missing", "", {}, {}, false, false},
        {"defaults", {{"job_uuid", "b"}, {"tessary", {{"x", 1}}}, {"title", 42}, {"duration_seconds", "12"}, {"completed_at", 3}},
         "", "Web Tessary", std::nullopt, std::nullopt, true, true},
        {"empty texts", {{"job_uuid", ""}, {"tessary", nullptr}, {"title", ""}, {"duration_seconds", 12.5}, {"completed_at", ""},
                         {"source_url", "https://example.com/v"}},
         "", "", 12.5, "https://example.com/v", true, false},
    };
    // All cases share one account. The empty job id imported here is checked again after the loop.
    for (const auto& c : cases) {
        auto outcome = served.run("import_web_tessary", {{"item", c.item}});
        if (!c.expected_error.empty()) {
            EXPECT_EQ(outcome.text, c.expected_error) << c.name;
            continue;
        }
        ASSERT_TRUE(outcome.ok) << c.name << ": " << outcome.text;
        auto stored = test::stored_video(served.app(), nlohmann::json::parse(outcome.text)["video_id"]);
        EXPECT_EQ(stored.display_name, c.display_name) << c.name;
        EXPECT_EQ(stored.duration_seconds, c.duration) << c.name;
        EXPECT_EQ(stored.source_url, c.source_url) << c.name;
        EXPECT_EQ(stored.tessary.has_value(), c.has_tessary) << c.name;
        // Stored times are the import's own when completed_at gives none.
        EXPECT_EQ(stored.analyzed_at->substr(0, 4), stored.imported_at.substr(0, 4)) << c.name;
        EXPECT_EQ(stored.status, "tessary_ready");
    }
    // The empty job id was imported in the "empty texts" case, so "" counts as a real job id and
    // repeats as a duplicate.
    EXPECT_EQ(served.run("import_web_tessary", {{"item", {{"job_uuid", ""}, {"tessary", 1}}}}).text,
              R"({"duplicate":true,"imported":false,"ok":true})");
    // A local analysis whose job id is the bare web id is no duplicate.
    LocalVideo local = test::sample_video("local");
    local.analysis_job_uuid = "c";
    test::save(served.app(), local);
    // Only a stored "web:c" would make this a duplicate, so the bare "c" is imported.
    EXPECT_TRUE(served.run("import_web_tessary", {{"item", {{"job_uuid", "c"}, {"tessary", 1}}}}).text.starts_with(R"({"imported":true)"));
}

TEST(WebTessary, a_failed_acknowledgement_keeps_the_record_and_concurrent_imports_add_one) {
    ServedAccount served;
    // The acknowledgement call is dropped, so the command fails with a network error after the
    // record is written.
    served.service->script("POST", "/desktop/web-tessarys/imported.php", ScriptedReply::dropped());
    auto failed = served.run("import_web_tessary", {{"item", {{"job_uuid", "x"}, {"tessary", 1}}}});
    EXPECT_TRUE(failed.text.starts_with("Network error: ")) << failed.text;
    // The record stays despite the failed acknowledgement, so the retry below is a duplicate.
    EXPECT_EQ(load_library(served.app()).size(), 1u);
    EXPECT_EQ(served.run("import_web_tessary", {{"item", {{"job_uuid", "x"}, {"tessary", 1}}}}).text,
              R"({"duplicate":true,"imported":false,"ok":true})");

    constexpr int kRuns = 8;
    std::vector<std::thread> threads;
    std::vector<Outcome> outcomes(kRuns);
    for (int i = 0; i < kRuns; ++i)
        threads.emplace_back([&, i] { outcomes[i] = served.run("import_web_tessary", {{"item", {{"job_uuid", "same"}, {"tessary", 1}}}}); });
    for (auto& thread : threads) thread.join();
    int imported = 0;
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.ok) << outcome.text;
        // Adds 1 for each answer that imported. All the others must be duplicates.
        imported += outcome.text.starts_with(R"({"imported":true)");
    }
    EXPECT_EQ(imported, 1);
    // Two records in all: "x" from above and one for "same".
    EXPECT_EQ(load_library(served.app()).size(), 2u);

    test::SignedInApp signed_out(false);
    // Calls the command table directly for the signed-out app, which has no stored session or
    // service double.
    EXPECT_EQ(test::run_command(video_commands(), signed_out.app(), "import_web_tessary", {{"item", {{"job_uuid", "y"}, {"tessary", 1}}}}).text,
              "Local account storage is not initialized. Sign in again.");
}

}  // namespace
}  // namespace kelvaro
