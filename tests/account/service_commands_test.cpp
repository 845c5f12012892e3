// The account area's commands that price, authorise, settle and hand off, and the update-policy
// query, against the loopback double: for each, the exact request (method, path, query, headers,
// body) and the answer; and the refusals that send nothing. The token comes from an in-memory
// store here; the real secret store has its own suite.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "account_app.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// Fixture for the command tests. Members initialise in declaration order, so `service` and
// `secrets` exist before `account` reads them. Reordering these fields would hand `AccountApp` a
// null double or an unconstructed store. gtest builds a new fixture for each test, so recorded
// requests, scripted replies and browser openings never carry over between tests.
class ServiceCommands : public ::testing::Test {
protected:
    // The token holds a non-ASCII character. The Authorization check below therefore proves that
    // its UTF-8 bytes reach the header unchanged.
    void SetUp() override { ASSERT_TRUE(store_session_token(app, "tok-ü")); }

    // Every scripted reply and recorded request below goes through this double. Scripts use paths
    // relative to its `/api` base, while recorded paths keep the full `/api/...` path.
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    MemorySecretStore secrets;
    // Reads both `secrets` and `service`, so it must stay declared after them.
    AccountApp account{secrets, service->base_url()};
    // A const view of `account.app` used by most tests. The console-address test writes to
    // `account.app` directly because it needs to change the base URL.
    const App& app = account.app;
};

// Replaces every occurrence of `from`, resuming the search just past the inserted text so that a
// replacement containing `from` is not rescanned. Example: ("a{uuid}b{uuid}", "{uuid}", "x") gives
// "axbx". With `to` empty the placeholder is simply removed, which is what the loop below relies
// on when a case has no generated id.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each command's request must match byte for byte, including the JSON key order and forms such as
// 45.0. The cases also pin value handling. `platformKey` is sent untrimmed (" heygen ").
// `referenceType` is trimmed of surrounding whitespace, including a leading ideographic space and
// a trailing newline. The update-policy answer replaces the service's `installed_version` and
// `platform` with the local ones.
TEST_F(ServiceCommands, send_exactly_their_requests_and_answer_from_the_reply) {
    // An `authorized` reply also carries "other", which the expected answers leave out. So the
    // authorize commands answer only with `authorization` plus their own `request_uuid`, and a
    // reply without an `authorization` key answers null.
    const json authorization = {{"hold", "h-1"}, {"credits", 2}};
    const ScriptedReply authorized = ScriptedReply::json(200, {{"authorization", authorization}, {"other", 1}});
    struct Case {
        const char* command;
        json args;
        std::optional<ScriptedReply> reply;  // none: the double's own answer
        const char* method;
        const char* path;
        const char* query;
        const char* body;    // "{uuid}" stands for the request id the command made
        const char* answer;  // the same
    } cases[] = {
        {"authorize_blueprint_generation", json::object(), authorized, "POST", "/api/usage/authorize.php", "",
         R"({"app_version":"0.2.3","operation_type":"blueprint_generation","request_uuid":"{uuid}"})",
         R"({"authorization":{"credits":2,"hold":"h-1"},"request_uuid":"{uuid}"})"},
        {"authorize_production_guide", {{"guideType", "ai_platform"}, {"platformKey", " heygen "}}, authorized, "POST",
         "/api/usage/authorize.php", "",
         R"({"app_version":"0.2.3","operation_type":"production_guide_generation",)"
         R"("pricing_metadata":{"guide_type":"ai_platform","platform_key":" heygen "},"request_uuid":"{uuid}"})",
         R"({"authorization":{"credits":2,"hold":"h-1"},"request_uuid":"{uuid}"})"},
        {"authorize_production_guide", {{"guideType", "self_shoot"}}, ScriptedReply::json(200, json::object()), "POST",
         "/api/usage/authorize.php", "",
         R"({"app_version":"0.2.3","operation_type":"production_guide_generation",)"
         R"("pricing_metadata":{"guide_type":"self_shoot","platform_key":null},"request_uuid":"{uuid}"})",
         R"({"authorization":null,"request_uuid":"{uuid}"})"},
        {"authorize_production_guide", {{"guideType", "self_shoot"}, {"platformKey", ""}},
         ScriptedReply::json(200, json::array()), "POST", "/api/usage/authorize.php", "",
         R"({"app_version":"0.2.3","operation_type":"production_guide_generation",)"
         R"("pricing_metadata":{"guide_type":"self_shoot","platform_key":""},"request_uuid":"{uuid}"})",
         R"({"authorization":null,"request_uuid":"{uuid}"})"},
        {"authorize_reference_image", {{"referenceType", " style\n"}}, authorized, "POST", "/api/usage/authorize.php", "",
         R"({"ai_model":"gpt-image-2","ai_provider":"openai","app_version":"0.2.3","operation_type":"screenshot_generation",)"
         R"("pricing_metadata":{"avatar_candidate_number":null,"reference_type":"style"},"request_uuid":"{uuid}"})",
         R"({"authorization":{"credits":2,"hold":"h-1"},"request_uuid":"{uuid}"})"},
        {"authorize_reference_image", {{"referenceType", "\xE3\x80\x80" "avatar_candidates"}, {"avatarCandidateNumber", 3}},
         ScriptedReply::json(200, {{"authorization", "plain"}}), "POST", "/api/usage/authorize.php", "",
         R"({"ai_model":"gpt-image-2","ai_provider":"openai","app_version":"0.2.3","operation_type":"screenshot_generation",)"
         R"("pricing_metadata":{"avatar_candidate_number":3,"reference_type":"avatar_candidates"},"request_uuid":"{uuid}"})",
         R"({"authorization":"plain","request_uuid":"{uuid}"})"},
        {"authorize_reference_image", {{"referenceType", "avatar_candidates"}, {"avatarCandidateNumber", nullptr}},
         authorized, "POST", "/api/usage/authorize.php", "",
         R"({"ai_model":"gpt-image-2","ai_provider":"openai","app_version":"0.2.3","operation_type":"screenshot_generation",)"
         R"("pricing_metadata":{"avatar_candidate_number":null,"reference_type":"avatar_candidates"},"request_uuid":"{uuid}"})",
         R"({"authorization":{"credits":2,"hold":"h-1"},"request_uuid":"{uuid}"})"},
        {"authorize_tessary_comparison", {{"tessaryCount", 2}}, authorized, "POST", "/api/usage/authorize.php", "",
         R"({"app_version":"0.2.3","operation_type":"comparison_scoring","pricing_metadata":{"tessary_count":2},"request_uuid":"{uuid}"})",
         R"({"authorization":{"credits":2,"hold":"h-1"},"request_uuid":"{uuid}"})"},
        {"settle_tessary_comparison", {{"requestUuid", "r-1"}, {"success", true}},
         ScriptedReply::json(200, {{"settled", true}, {"z", nullptr}}), "POST", "/api/usage/settle-local.php", "",
         R"({"error_code":null,"processing_time_ms":null,"request_uuid":"r-1","success":true})",
         R"({"settled":true,"z":null})"},
        {"settle_tessary_comparison",
         {{"requestUuid", ""}, {"success", false}, {"errorCode", "scoring_failed"}, {"processingTimeMs", 0}},
         ScriptedReply::json(200, json::array({1})), "POST", "/api/usage/settle-local.php", "",
         R"({"error_code":"scoring_failed","processing_time_ms":0,"request_uuid":"","success":false})", "[1]"},
        {"quote_video_plan",
         {{"durationSeconds", 45}, {"platformKey", " heygen"}, {"presenter", ""}, {"masterVisual", true},
          {"sceneReferences", false}, {"sceneCount", 5}, {"includeAnalysis", true}, {"includeBlueprint", false},
          {"reuseAvatar", true}},
         ScriptedReply::json(200, {{"total", 1.5}}), "POST", "/api/usage/plan-preflight.php", "",
         R"({"avatar_option_count":null,"duration_seconds":45.0,"include_analysis":true,"include_blueprint":false,)"
         R"("include_guide":true,"master_visual":true,"platform_key":" heygen","presenter":"","reuse_avatar":true,)"
         R"("scene_count":5,"scene_references":false})",
         R"({"total":1.5})"},
        {"quote_video_plan",
         {{"durationSeconds", -12.5}, {"platformKey", "k"}, {"presenter", "p"}, {"masterVisual", false},
          {"sceneReferences", true}, {"sceneCount", 0}, {"includeAnalysis", false}, {"includeBlueprint", true},
          {"reuseAvatar", false}, {"includeGuide", false}, {"avatarOptionCount", 4}},
         ScriptedReply::json(200, {{"ok", true}}), "POST", "/api/usage/plan-preflight.php", "",
         R"({"avatar_option_count":4,"duration_seconds":-12.5,"include_analysis":false,"include_blueprint":true,)"
         R"("include_guide":false,"master_visual":false,"platform_key":"k","presenter":"p","reuse_avatar":false,)"
         R"("scene_count":0,"scene_references":true})",
         R"({"ok":true})"},
        {"desktop_update_policy", json::object(),
         ScriptedReply::json(200, {{"installed_version", "9.9.9"}, {"platform", "mac"}, {"policy", {{"force_update", false}}}}),
         "GET", "/api/desktop/app-version.php", "platform=windows", "",
         R"({"installed_version":"0.2.3","platform":"windows","policy":{"force_update":false}})"},
        {"desktop_update_policy", json::object(), ScriptedReply::text(200, "null", "application/json"), "GET",
         "/api/desktop/app-version.php", "platform=windows", "", R"({"installed_version":"0.2.3","platform":"windows"})"},
        {"open_authenticated_console", {{"path", "/console/?view=billing"}},
         ScriptedReply::json(200, {{"url", "HTTPS://127.0.0.1/console/sign-in?once=X"}, {"expires", 60}}), "POST",
         "/api/auth/desktop-web-handoff.php", "", R"({"return_path":"/console/?view=billing"})", "null"},
    };
    // Lowercase version-4 UUID: the third group starts with 4, and the fourth starts with 8, 9, a
    // or b.
    const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // Shared across all cases, so two commands that generated the same id fail the insert below.
    std::set<std::string> request_ids;
    for (auto& c : cases) {
        // Labels any failure with the command and its arguments, since all cases run in one test
        // body.
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        // Cleared per case so that the size check sees only this command's request.
        service->clear_requests();
        // Drops the leading "/api" because the double scripts paths relative to its base. For
        // example, "/api/usage/authorize.php" becomes "/usage/authorize.php".
        std::string api_path = std::string(c.path).substr(4);
        if (c.reply) service->script(c.method, api_path, *c.reply);

        auto outcome = run_account_command(app, c.command, c.args);
        // Streams the outcome so a failure shows the command's own message.
        ASSERT_TRUE(outcome.ok) << outcome;
        auto requests = service->requests();
        // Exactly one request: the command makes no extra call and no retry.
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests[0];

        // Stays empty for cases whose body has no placeholder, so `replace_all` below leaves those
        // expectations unchanged.
        std::string uuid;
        // The settle cases also send `request_uuid`, but it is the caller's value ("r-1" or "").
        // The placeholder test keeps those out of the v4 and uniqueness checks.
        if (request.method == "POST" && request.json_body().contains("request_uuid") &&
            std::string(c.body).find("{uuid}") != std::string::npos) {
            uuid = request.json_body()["request_uuid"].get<std::string>();
            EXPECT_TRUE(std::regex_match(uuid, uuid_v4)) << uuid;
            // `insert(...).second` is false when the id was already in the set.
            EXPECT_TRUE(request_ids.insert(uuid).second) << "request id used twice: " << uuid;
        }
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
        // Compares raw text, not parsed JSON, so key order, `null` versus absent, and number
        // formatting all count.
        EXPECT_EQ(request.body, replace_all(c.body, "{uuid}", uuid));
        // Every command carries the stored token as a Bearer credential, including the GET.
        EXPECT_EQ(request.header("Authorization"), "Bearer tok-ü");
        // `*c.body` is false only for an empty body. So Content-Type must appear exactly when a
        // body is sent, and be absent on the update-policy GET.
        EXPECT_EQ(request.header("Content-Type"), *c.body ? std::optional<std::string>("application/json") : std::nullopt);
        // The answer embeds the same generated id as the request, which shows the command reports
        // the id it actually sent.
        EXPECT_EQ(outcome.text, replace_all(c.answer, "{uuid}", uuid));
    }
    // The console address went to the browser in the form that was checked.
    EXPECT_EQ(account.opener.opened(), std::vector<std::string>{"https://127.0.0.1/console/sign-in?once=X"});
}

// Each case must fail with a message that starts with the expected prefix. Values the argument
// reader rejects outright (256, -1, 1.5, the string "45") get its generic "invalid args" text.
// Values it accepts but the command disallows get the command's own message. `guideType` must
// match exactly, with no case change or padding. A whitespace-only `platformKey` counts as
// missing. An avatar candidate number is allowed only with avatar_candidates and only from 1 to 3.
TEST_F(ServiceCommands, refuse_bad_arguments_before_anything_is_sent) {
    struct Case {
        const char* command;
        json args;
        const char* expected;  // a prefix for the argument readers' own texts
    } cases[] = {
        {"authorize_production_guide", {{"guideType", "Self_shoot"}}, "Invalid Production Guide type."},
        {"authorize_production_guide", {{"guideType", " self_shoot"}}, "Invalid Production Guide type."},
        {"authorize_production_guide", {{"guideType", "self_shoot "}}, "Invalid Production Guide type."},
        {"authorize_production_guide", {{"guideType", "ai_platform"}}, "AI platform is required."},
        {"authorize_production_guide", {{"guideType", "ai_platform"}, {"platformKey", nullptr}}, "AI platform is required."},
        {"authorize_production_guide", {{"guideType", "ai_platform"}, {"platformKey", ""}}, "AI platform is required."},
        {"authorize_production_guide", {{"guideType", "ai_platform"}, {"platformKey", " \t\xC2\xA0"}},
         "AI platform is required."},
        {"authorize_production_guide", json::object(), "command authorize_production_guide missing required key guideType"},
        {"authorize_reference_image", {{"referenceType", "Style"}}, "Invalid reference image type."},
        {"authorize_reference_image", {{"referenceType", ""}}, "Invalid reference image type."},
        {"authorize_reference_image", {{"referenceType", "   "}}, "Invalid reference image type."},
        {"authorize_reference_image", {{"referenceType", "product"}, {"avatarCandidateNumber", 0}},
         "Invalid avatar candidate number."},
        {"authorize_reference_image", {{"referenceType", "scene"}, {"avatarCandidateNumber", 2}},
         "Invalid avatar candidate number."},
        {"authorize_reference_image", {{"referenceType", "avatar_candidates"}, {"avatarCandidateNumber", 0}},
         "Invalid avatar candidate number."},
        {"authorize_reference_image", {{"referenceType", "avatar_candidates"}, {"avatarCandidateNumber", 4}},
         "Invalid avatar candidate number."},
        {"authorize_reference_image", {{"referenceType", "avatar_candidates"}, {"avatarCandidateNumber", 256}},
         "invalid args `avatarCandidateNumber` for command `authorize_reference_image`: "},
        {"authorize_tessary_comparison", {{"tessaryCount", 1}}, "Tessary comparison requires 2 or 3 Tessarys."},
        {"authorize_tessary_comparison", {{"tessaryCount", 4}}, "Tessary comparison requires 2 or 3 Tessarys."},
        {"authorize_tessary_comparison", {{"tessaryCount", -1}},
         "invalid args `tessaryCount` for command `authorize_tessary_comparison`: "},
        {"settle_tessary_comparison", {{"requestUuid", "r"}, {"success", true}, {"processingTimeMs", 1.5}},
         "invalid args `processingTimeMs` for command `settle_tessary_comparison`: "},
        {"quote_video_plan", {{"durationSeconds", "45"}}, "invalid args `durationSeconds` for command `quote_video_plan`: "},
        {"open_authenticated_console", {{"path", "/Console"}}, "Only Kelvaro Console paths may be opened with desktop sign-in."},
        {"open_authenticated_console", {{"path", "/console/settings"}},
         "Only Kelvaro Console paths may be opened with desktop sign-in."},
        {"open_authenticated_console", {{"path", "/console?x=1"}},
         "Only Kelvaro Console paths may be opened with desktop sign-in."},
    };
    // Runs the whole table and reports the pass label ("signed in" or "signed out") with each
    // failure, so the same cases can be checked twice.
    auto check_all = [&](const char* when) {
        for (const auto& c : cases) {
            auto outcome = run_account_command(app, c.command, c.args);
            EXPECT_FALSE(outcome.ok) << when << c.command << " " << c.args.dump();
            EXPECT_TRUE(outcome.text.starts_with(c.expected))
                << when << c.command << " " << c.args.dump() << ": " << outcome.text;
        }
    };
    // With the token stored from SetUp, refusals come from the arguments alone.
    check_all("signed in: ");
    // Without a session the argument's own message still comes first.
    clear_session_token(app);
    // Second pass after the token is removed, with the same prefixes expected.
    check_all("signed out: ");
    // Nothing reached the double in either pass, so validation runs before any request is built.
    EXPECT_TRUE(service->requests().empty());
    // Console paths that were refused never reached the browser opener.
    EXPECT_TRUE(account.opener.opened().empty());
}

// Each command's failure is checked once with a 402 credit shortage and once with no stored
// session.
TEST_F(ServiceCommands, pass_on_the_session_and_service_failures) {
    struct Case {
        const char* command;
        const char* args;
        const char* method;
        const char* path;
    } cases[] = {
        {"authorize_blueprint_generation", "{}", "POST", "/usage/authorize.php"},
        {"authorize_tessary_comparison", R"({"tessaryCount":3})", "POST", "/usage/authorize.php"},
        {"settle_tessary_comparison", R"({"requestUuid":"r","success":true})", "POST", "/usage/settle-local.php"},
        {"quote_video_plan",
         R"({"durationSeconds":1,"platformKey":"k","presenter":"p","masterVisual":true,"sceneReferences":true,)"
         R"("sceneCount":1,"includeAnalysis":true,"includeBlueprint":true,"reuseAvatar":true})",
         "POST", "/usage/plan-preflight.php"},
        {"desktop_update_policy", "{}", "GET", "/desktop/app-version.php"},
        {"open_authenticated_console", R"({"path":"/console"})", "POST", "/auth/desktop-web-handoff.php"},
    };
    // A credit shortage reaches the page with its marker, and nothing is added to it.
    for (const auto& c : cases) {
        // Scripted on the path relative to `/api`, with the balance given as a string.
        service->script(c.method, c.path, ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", "0.25"}}));
        // The arguments are kept as JSON text in the table and parsed per call.
        auto outcome = run_account_command(app, c.command, json::parse(c.args));
        EXPECT_FALSE(outcome.ok) << c.command;
        // An exact match: the marker, then the message with the reply's balance inserted, and
        // nothing else appended.
        EXPECT_EQ(outcome.text, "KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 0.25") << c.command;
    }

    // From here no token is stored, so each command must stop at the session check.
    clear_session_token(app);
    // Drops the six requests from the credit loop, so the emptiness check below counts only the
    // signed-out calls.
    service->clear_requests();
    for (const auto& c : cases) {
        auto outcome = run_account_command(app, c.command, json::parse(c.args));
        // The same text for every command, whatever its arguments.
        EXPECT_EQ(outcome.text, "No desktop session is stored. Sign in again.") << c.command;
    }
    // None of the signed-out calls produced a request.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(ServiceCommands, open_only_approved_console_addresses) {
    // A host name for the double, so that "www." and other subdomains of it can be written.
    account.app.api_base_url = "http://localhost:" + std::to_string(service->port()) + "/api";
    // The expected web origin matches the API host with https and no port.
    const std::string web = "https://localhost";
    struct Case {
        json reply;
        const char* expected;  // "" when opened
        const char* opened = "";  // what the browser receives: the checked form
    } cases[] = {
        {{{"url", web + "/console"}}, "", "https://localhost/console"},
        {{{"url", "https://WWW.LocalHost:8443/console/?once=1"}}, "", "https://www.localhost:8443/console/?once=1"},
        {{{"url", "https://localhost"}}, "", "https://localhost/"},
        {json::object(), "Authenticated Console URL missing"},
        {{{"url", nullptr}}, "Authenticated Console URL missing"},
        {{{"url", 5}}, "Authenticated Console URL missing"},
        {json::array({"https://127.0.0.1/"}), "Authenticated Console URL missing"},
        {{{"url", "no url"}}, "Invalid authenticated Console URL"},
        {{{"url", "http://127.0.0.1/console"}}, "Authenticated Console URL was not approved."},
        {{{"url", "https://app.localhost/console"}}, "Authenticated Console URL was not approved."},
        {{{"url", "https://evillocalhost/console"}}, "Authenticated Console URL was not approved."},
        {{{"url", "https://localhost.evil.example/console"}}, "Authenticated Console URL was not approved."},
        {{{"url", "https://127.0.0.1/console"}}, "Authenticated Console URL was not approved."},
        {{{"url", "https://evil.example\\@localhost/"}}, "Authenticated Console URL was not approved."},
    };
    // Collects only the accepted cases' normalised URLs, in call order, for the final comparison
    // with what the opener received.
    std::vector<std::string> expected_opened;
    for (const auto& c : cases) {
        // Scripted anew before each call so every case gets its own reply.
        service->script("POST", "/auth/desktop-web-handoff.php", ScriptedReply::json(200, c.reply));
        // "/console/" passes the path check, so every outcome here depends on the scripted URL
        // alone.
        auto outcome = run_account_command(account.app, "open_authenticated_console", {{"path", "/console/"}});
        // An empty `expected` string marks a case that must succeed.
        if (*c.expected == '\0') {
            EXPECT_TRUE(outcome.ok) << c.reply << ": " << outcome;
            expected_opened.push_back(c.opened);
        } else {
            EXPECT_EQ(outcome.text, c.expected) << c.reply;
        }
    }
    // Refused URLs never reached the opener, and accepted ones arrived in order.
    EXPECT_EQ(account.opener.opened(), expected_opened);

    // From here the opener fails, so an approved URL now fails at the last step.
    account.opener.fail_with("No application can open this address");
    service->script("POST", "/auth/desktop-web-handoff.php", ScriptedReply::json(200, {{"url", web + "/console"}}));
    // The opener's error text comes back unchanged as the command's answer.
    EXPECT_EQ(run_account_command(account.app, "open_authenticated_console", {{"path", "/console"}}).text,
              "No application can open this address");
}

// A null body is accepted (it answers without `policy`). Every other non-object JSON value is
// refused.
TEST_F(ServiceCommands, answer_only_objects_as_an_update_policy) {
    // An array, a string, a number and a boolean: each valid JSON, none an object.
    for (const char* body : {"[]", "\"0.2.3\"", "7", "true"}) {
        // Sent as JSON text so each body is parsed rather than refused as non-JSON.
        service->script("GET", "/desktop/app-version.php", ScriptedReply::text(200, body, "application/json"));
        auto outcome = run_account_command(app, "desktop_update_policy", json::object());
        EXPECT_FALSE(outcome.ok) << body;
        EXPECT_EQ(outcome.text, "The service's update policy is not a JSON object.") << body;
    }
}

}  // namespace
}  // namespace kelvaro::test
