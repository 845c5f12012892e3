// The service pass-through commands of the production work against the loopback double: the
// exact request each sends (method, path with query, body bytes, bearer token), the reply
// answered unchanged, their own refusals before the token is read, and the sign-in refusal
// before anything is sent.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "production/work/commands.h"
#include "service/service_double.h"
#include "support/relay_cases.h"
#include "support/signed_in_app.h"
#include "util/base64.h"

namespace kelvaro {
namespace {

using nlohmann::json;
using test::ScriptedReply;
using test::ServiceDouble;

struct Relay : ::testing::Test {
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    // service is declared before signed_in because members are initialized in declaration order
    // and signed_in reads service->base_url(). Each test gets a fresh double, so scripted replies
    // and recorded requests never carry over, and the app has no stored token until sign_in is
    // called.
    test::SignedInApp signed_in{true, service->base_url()};

    // Stores the token that the relay checks expect as the bearer. ASSERT_TRUE inside this void
    // helper returns only from the helper on failure, so a failed store does not stop the calling
    // test; its later expectations fail instead.
    void sign_in() { ASSERT_TRUE(store_session_token(signed_in.app(), "tok-1")); }
    // Runs a command by name from the production work command table against the signed-in app,
    // with args as the JSON a caller would send; the Outcome carries ok and the text answered.
    test::Outcome run(std::string_view command, const json& args) {
        return test::run_command(production_work_commands(), signed_in.app(), command, args);
    }
};

// Request bodies go out compact with every object's keys in ascending byte order.
const test::RelayCase kSent[] = {
    {"create_blueprint_job",
     R"({"requestUuid":"r1","sourceType":"tessary","productServiceId":0,"formatId":null,"source":{"b":1,"a":{"z":1,"y":[2]}}})",
     "POST", "/api/blueprints/create.php",
     R"({"format_id":null,"interactive_script_review":true,"product_service_id":0,"request_uuid":"r1","source":{"a":{"y":[2],"z":1},"b":1},"source_type":"tessary"})"},
    {"create_blueprint_job", R"({"requestUuid":"","sourceType":"x","formatId":7,"source":null})", "POST",
     "/api/blueprints/create.php",
     R"({"format_id":7,"interactive_script_review":true,"product_service_id":null,"request_uuid":"","source":null,"source_type":"x"})"},
    {"script_review_request", R"({"jobUuid":"a b/c","action":"get","payload":{"x":1}})", "GET",
     "/api/blueprints/script-review.php?job_uuid=a+b%2Fc", ""},
    {"script_review_request", R"({"jobUuid":"j","action":"list","payload":null})", "GET",
     "/api/blueprints/script-review.php?pending=1", ""},
    {"script_review_request", R"({"jobUuid":"j","action":"Get","payload":null})", "POST",
     "/api/blueprints/script-review.php", R"({"action":"Get","job_uuid":"j"})"},
    {"script_review_request", R"({"jobUuid":"j","action":" get","payload":"text"})", "POST",
     "/api/blueprints/script-review.php", R"({"action":" get","job_uuid":"j"})"},
    {"script_review_request",
     R"({"jobUuid":"j","action":"confirm","payload":{"job_uuid":"other","action":"save","script":{"b":1,"a":2}}})",
     "POST", "/api/blueprints/script-review.php", R"({"action":"confirm","job_uuid":"j","script":{"a":2,"b":1}})"},
    {"script_review_request", R"({"jobUuid":"j","action":"confirm","payload":[1,2]})", "POST",
     "/api/blueprints/script-review.php", R"({"action":"confirm","job_uuid":"j"})"},
    {"blueprint_job_status", R"({"jobUuid":""})", "GET", "/api/blueprints/status.php?job_uuid=", ""},
    {"blueprint_job_result", R"({"jobUuid":"ü*-._~"})", "GET", "/api/blueprints/result.php?job_uuid=%C3%BC*-._%7E", ""},

    {"account_reference_images", R"({})", "GET", "/api/reference-images/library.php?offset=0", ""},
    {"account_reference_images", R"({"offset":null})", "GET", "/api/reference-images/library.php?offset=0", ""},
    {"account_reference_images", R"({"offset":40})", "GET", "/api/reference-images/library.php?offset=40", ""},
    {"create_reference_image_job",
     R"({"requestUuid":"r","blueprintJobUuid":"b","referenceType":"","prompt":"","referenceJobUuids":[]})", "POST",
     "/api/reference-images/create.php",
     R"({"asset_uuids":[],"avatar_candidate_number":null,"blueprint_job_uuid":"b","prompt":"","reference_job_uuids":[],"reference_type":"","request_uuid":"r","scene_number":null,"source_frame_data_url":null})"},
    {"create_reference_image_job",
     R"({"requestUuid":"r","blueprintJobUuid":"b","referenceType":"scene","sceneNumber":0,"prompt":"p","referenceJobUuids":["u1",{"role":"base","asset_uuid":"a"},7],"avatarCandidateNumber":7,"sourceFrameDataUrl":"data:x","assetUuids":null})",
     "POST", "/api/reference-images/create.php",
     R"({"asset_uuids":[],"avatar_candidate_number":7,"blueprint_job_uuid":"b","prompt":"p","reference_job_uuids":["u1",{"asset_uuid":"a","role":"base"},7],"reference_type":"scene","request_uuid":"r","scene_number":0,"source_frame_data_url":"data:x"})"},
    {"create_reference_image_job",
     R"({"requestUuid":"r","blueprintJobUuid":"b","referenceType":"style","prompt":"p","referenceJobUuids":[],"assetUuids":["x","y"]})",
     "POST", "/api/reference-images/create.php",
     R"({"asset_uuids":["x","y"],"avatar_candidate_number":null,"blueprint_job_uuid":"b","prompt":"p","reference_job_uuids":[],"reference_type":"style","request_uuid":"r","scene_number":null,"source_frame_data_url":null})"},
    {"reference_image_job_status", R"({"jobUuid":"j1"})", "GET", "/api/reference-images/status.php?job_uuid=j1", ""},
    {"reference_image_job_result", R"({"jobUuid":"a b/c"})", "GET", "/api/reference-images/result.php?job_uuid=a+b%2Fc",
     ""},

    {"desktop_cloud_blueprints", R"({})", "GET", "/api/desktop/blueprints/", ""},
    {"desktop_formats", R"({"ignored":true})", "GET", "/api/desktop/formats.php", ""},
    {"sync_cloud_blueprint", R"({"blueprintUuid":"b","name":"N","blueprint":[1]})", "POST",
     "/api/desktop/blueprints/sync.php",
     R"({"blueprint":[1],"blueprint_uuid":"b","name":"N","product_service_id":null,"tessary_uuid":null})"},
    {"sync_cloud_blueprint",
     R"({"blueprintUuid":"b","name":"","blueprint":{"z":1,"a":null},"tessaryUuid":"t","productServiceId":-12})", "POST",
     "/api/desktop/blueprints/sync.php",
     R"({"blueprint":{"a":null,"z":1},"blueprint_uuid":"b","name":"","product_service_id":-12,"tessary_uuid":"t"})"},

    {"create_production_guide_job",
     R"({"requestUuid":"r","blueprintId":"bp","blueprintJobUuid":"bj","guideType":"Whatever","blueprint":null})", "POST",
     "/api/production-guides/create.php",
     R"({"blueprint":null,"blueprint_id":"bp","blueprint_job_uuid":"bj","guide_type":"Whatever","platform_key":null,"request_uuid":"r"})"},
    {"create_production_guide_job",
     R"({"requestUuid":"r","blueprintId":"bp","blueprintJobUuid":"bj","guideType":"ai_platform","platformKey":"","blueprint":{"s":[{"b":1,"a":2}]}})",
     "POST", "/api/production-guides/create.php",
     R"({"blueprint":{"s":[{"a":2,"b":1}]},"blueprint_id":"bp","blueprint_job_uuid":"bj","guide_type":"ai_platform","platform_key":"","request_uuid":"r"})"},
    {"production_guide_job_status", R"({"jobUuid":"a b/c"})", "GET",
     "/api/production-guides/status.php?job_uuid=a+b%2Fc", ""},
    {"production_guide_job_result", R"({"jobUuid":""})", "GET", "/api/production-guides/result.php?job_uuid=", ""},

    {"submit_production_guide_rating", R"({"productionGuideId":" g ","productionGuideName":"Nämé","rating":1})", "POST",
     "/api/production-guides/feedback.php",
     R"({"action":"rate","app_version":"0.2.3","production_guide_id":" g ","production_guide_name":"Nämé","rating":1})"},
    {"submit_production_guide_rating", R"({"productionGuideId":"g","productionGuideName":"","rating":5})", "POST",
     "/api/production-guides/feedback.php",
     R"({"action":"rate","app_version":"0.2.3","production_guide_id":"g","production_guide_name":"","rating":5})"},
    {"submit_production_guide_comment", "{\"feedbackUuid\":\"f\",\"comment\":\"\\u00a0 Good\\nguide \\t\\r\\n\"}", "POST",
     "/api/production-guides/feedback.php", R"({"action":"comment","comment":"Good\nguide","feedback_uuid":"f"})"},
    {"production_guide_media_state", R"({"productionGuideId":"a&b","state":null,"revision":7})", "GET",
     "/api/production-media/state.php?production_guide_id=a%26b", ""},
    {"production_guide_media_state", R"({"productionGuideId":"g","state":{"name":"x","references":{}}})", "POST",
     "/api/production-media/state.php", R"({"production_guide_id":"g","revision":0,"state":{"name":"x","references":{}}})"},
    {"production_guide_media_state", R"({"productionGuideId":"g","state":false,"revision":3})", "POST",
     "/api/production-media/state.php", R"({"production_guide_id":"g","revision":3,"state":false})"},

    {"production_media_upload_data", R"({"kind":"scene","dataUrl":"data:image/png;base64,AAA,BBB","filename":"s.png"})",
     "POST", "/api/production-media/upload.php", R"({"b64":"AAA,BBB","filename":"s.png","kind":"scene"})"},
    {"production_media_upload_data", R"({"kind":"odd","dataUrl":"data:image/png;base64,","filename":""})", "POST",
     "/api/production-media/upload.php", R"({"b64":"","filename":"","kind":"odd"})"},
    {"production_media_list", R"({"kind":"master"})", "GET",
     "/api/production-media/index.php?kind=master&offset=0&archived=0", ""},
    {"production_media_list", R"({"kind":"avatar","offset":4294967295,"archived":null})", "GET",
     "/api/production-media/index.php?kind=avatar&offset=4294967295&archived=0", ""},
    {"production_media_list", R"({"kind":"scene","offset":20,"archived":true})", "GET",
     "/api/production-media/index.php?kind=scene&offset=20&archived=1", ""},
    {"production_media_file", R"({"assetUuid":"a b/c","thumbnail":true})", "GET",
     "/api/production-media/file.php?asset_uuid=a+b%2Fc&thumbnail=1", ""},
    {"production_media_file", R"({"assetUuid":"","thumbnail":null})", "GET",
     "/api/production-media/file.php?asset_uuid=&thumbnail=0", ""},
    {"production_media_resolve", R"({"jobUuid":"j","index":0})", "POST", "/api/production-media/resolve.php",
     R"({"index":0,"job_uuid":"j"})"},
    {"production_media_archive", R"({"assetUuid":"any thing","restore":null})", "POST",
     "/api/production-media/archive.php", R"({"asset_uuid":"any thing","restore":false})"},
};

// The kSent rows pin how camelCase arguments become snake_case request fields. For example,
// jobUuid "a b/c" goes into the query as a+b%2Fc and "ü*-._~" as %C3%BC*-._%7E. Action "list"
// becomes GET ?pending=1, while "Get" and " get" do not match and are posted. An object payload is
// merged in, but its own job_uuid and action are overridden; a non-object payload is dropped.
TEST_F(Relay, sends_the_exact_request_and_answers_the_reply_unchanged) {
    // Omitted or null optional arguments still shape the body: fields sent as null, offset and
    // revision as 0, archived and thumbnail as 0, restore as false. A dataUrl's b64 is everything
    // after its first comma, so "AAA,BBB" stays whole. Signing in comes first because without a
    // token every command is refused before sending.
    sign_in();
    // The helper gets the same token that sign_in stored, so each recorded request must carry it
    // as its bearer; the lambda lets the helper drive commands through this fixture.
    test::expect_exact_relays(*service, kSent, [&](std::string_view command, const json& args) { return run(command, args); },
                              "tok-1");
}

TEST_F(Relay, passes_the_service_error_sentence_on_unchanged) {
    sign_in();
    // Scripted paths leave out the /api prefix that the recorded paths in kSent carry.
    service->script("POST", "/blueprints/create.php",
                    ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", "3.50"}}));
    // When a message member is present, that message alone is answered, not the error code.
    service->script("GET", "/production-guides/status.php",
                    ScriptedReply::json(404, {{"error", "job_not_found"}, {"message", "That job does not exist."}}));
    // A non-JSON body is answered after the status code and its reason phrase, as "HTTP 502 Bad
    // Gateway: " followed by the body text.
    service->script("GET", "/desktop/formats.php", ScriptedReply::text(502, "<html>bad gateway</html>"));

    // A 402 whose error is insufficient_credits becomes a KV_INSUFFICIENT_CREDITS sentence that
    // quotes the balance string 3.50 as sent. productServiceId and formatId are left out here; the
    // second kSent row shows such a call is still sent, with both as null.
    EXPECT_EQ(run("create_blueprint_job", {{"requestUuid", "r"}, {"sourceType", "t"}, {"source", nullptr}}).text,
              "KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 3.50");
    EXPECT_EQ(run("production_guide_job_status", {{"jobUuid", "j"}}).text, "That job does not exist.");
    EXPECT_EQ(run("desktop_formats", json::object()).text, "HTTP 502 Bad Gateway: <html>bad gateway</html>");
}

// Argument refusals and the commands' own checks: all come before the token is read (there is
// none here), and nothing is sent.
const test::RefusedCase kRefused[] = {
    {"create_blueprint_job", R"({"requestUuid":"r","sourceType":"t","productServiceId":-1,"source":null})",
     "invalid args `productServiceId` for command `create_blueprint_job`: invalid value: integer `-1`, expected u64"},
    {"create_blueprint_job", R"({"requestUuid":"r","sourceType":"t","productServiceId":1.5,"source":null})",
     "invalid args `productServiceId` for command `create_blueprint_job`: invalid type: floating point `1.5`, expected u64"},
    {"create_blueprint_job", R"({"requestUuid":"r","sourceType":"t","formatId":"12","source":null})",
     "invalid args `formatId` for command `create_blueprint_job`: invalid type: string \"12\", expected u64"},
    {"create_blueprint_job", R"({"requestUuid":"r","sourceType":"t"})",
     "command create_blueprint_job missing required key source"},
    {"script_review_request", R"({"jobUuid":"j","action":"get"})",
     "command script_review_request missing required key payload"},
    {"account_reference_images", R"({"offset":-1})",
     "invalid args `offset` for command `account_reference_images`: invalid value: integer `-1`, expected u32"},
    {"account_reference_images", R"({"offset":4294967296})",
     "invalid args `offset` for command `account_reference_images`: invalid value: integer `4294967296`, expected u32"},
    {"account_reference_images", R"({"offset":2.5})",
     "invalid args `offset` for command `account_reference_images`: invalid type: floating point `2.5`, expected u32"},
    {"create_reference_image_job",
     R"({"requestUuid":"r","blueprintJobUuid":"b","referenceType":"s","prompt":"p","referenceJobUuids":[],"avatarCandidateNumber":256})",
     "invalid args `avatarCandidateNumber` for command `create_reference_image_job`: invalid value: integer `256`, expected u8"},
    {"create_reference_image_job", R"({"requestUuid":"r","blueprintJobUuid":"b","referenceType":"s","prompt":"p"})",
     "command create_reference_image_job missing required key referenceJobUuids"},
    {"sync_cloud_blueprint", R"({"blueprintUuid":"b","name":"n","blueprint":{},"productServiceId":12.5})",
     "invalid args `productServiceId` for command `sync_cloud_blueprint`: invalid type: floating point `12.5`, expected i64"},
    {"sync_cloud_blueprint", R"({"blueprintUuid":"b","name":"n"})",
     "command sync_cloud_blueprint missing required key blueprint"},
    {"create_production_guide_job", R"({"requestUuid":"r","blueprintId":"b","blueprintJobUuid":"j","guideType":"g"})",
     "command create_production_guide_job missing required key blueprint"},
    {"submit_production_guide_rating", R"({"productionGuideId":"g","productionGuideName":"n","rating":0})",
     "Choose a rating from 1 to 5 stars."},
    {"submit_production_guide_rating", R"({"productionGuideId":"g","productionGuideName":"n","rating":6})",
     "Choose a rating from 1 to 5 stars."},
    {"submit_production_guide_rating", R"({"productionGuideId":"g","productionGuideName":"n","rating":5.0})",
     "invalid args `rating` for command `submit_production_guide_rating`: invalid type: floating point `5.0`, expected u8"},
    {"submit_production_guide_rating", R"({"productionGuideId":"g","productionGuideName":"n","rating":256})",
     "invalid args `rating` for command `submit_production_guide_rating`: invalid value: integer `256`, expected u8"},
    {"submit_production_guide_comment", "{\"feedbackUuid\":\"f\",\"comment\":\" \\t\\n\\u3000\"}",
     "Enter a comment or choose Skip."},
    {"production_guide_media_state", R"({"productionGuideId":"g","state":null,"revision":-1})",
     "invalid args `revision` for command `production_guide_media_state`: invalid value: integer `-1`, expected u64"},
    {"production_media_upload_data", R"({"kind":"scene","dataUrl":"data:image/png;base64AAAA","filename":"f"})",
     "Invalid image data."},
    {"production_media_list", R"({"kind":"Scene"})", "Invalid image category."},
    {"production_media_list", R"({"kind":" scene"})", "Invalid image category."},
    {"production_media_list", R"({"kind":"nope","offset":4294967296})",
     "invalid args `offset` for command `production_media_list`: invalid value: integer `4294967296`, expected u32"},
    {"production_media_resolve", R"({"jobUuid":"j","index":-1})",
     "invalid args `index` for command `production_media_resolve`: invalid value: integer `-1`, expected u64"},
    {"production_media_cache", R"({"assetUuid":"not-a-uuid"})", "Invalid image ID."},
    {"production_media_cache", R"({"assetUuid":"123e4567-e89b-12d3-a456-42661417400/"})", "Invalid image ID."},
    {"production_media_upload", R"({"kind":"scene","sourcePath":"/nonexistent/kelvaro/x.png"})",
     "Could not read selected image: No such file or directory (os error 2)"},
};

// There is no sign_in here, so any case that reached the token lookup would answer the no-session
// sentence instead of its expected text. Each case's own text therefore shows its check runs
// first.
TEST_F(Relay, refuses_before_the_token_and_sends_nothing) {
    // The bounds are exact. Offset 4294967296 is one past the u32 maximum that kSent sends,
    // avatarCandidateNumber 256 and rating 256 are one past u8, and rating 5.0 is refused as a
    // float though whole. Category names must match in case and spacing. For kind "nope" with an
    // oversized offset, the argument type error comes before the category check. The cache command
    // needs UUID form, so a 36-character value ending in '/' is refused.
    test::expect_refused_without_request(*service, kRefused,
                                         [&](std::string_view command, const json& args) { return run(command, args); });
}

TEST_F(Relay, counts_comment_characters_not_bytes) {
    sign_in();
    // Only one reply is scripted; the request count staying at 1 afterwards shows the refused call
    // never reaches the service.
    service->script("POST", "/production-guides/feedback.php", ScriptedReply::json(200, {{"ok", true}}));
    // 5000 characters of four bytes each make 20000 bytes, far over 5000 bytes, so this call
    // passing shows the limit counts characters.
    std::string longest;
    for (int i = 0; i < 5000; ++i) longest += "\xF0\x9F\x98\x80";  // one four-byte character
    // The two leading spaces and the trailing newline bring the raw text to 5003 characters. It is
    // still accepted, so trimming happens before the length check.
    auto sent = run("submit_production_guide_comment", {{"feedbackUuid", "f"}, {"comment", "  " + longest + "\n"}});
    EXPECT_TRUE(sent.ok) << sent.text;
    ASSERT_EQ(service->requests().size(), 1u);
    // The comment sent is exactly the trimmed text.
    EXPECT_EQ(service->requests()[0].json_body()["comment"], longest);

    // With no trimmable ends, one extra ASCII character makes 5001 characters and crosses the
    // limit.
    auto refused = run("submit_production_guide_comment", {{"feedbackUuid", "f"}, {"comment", longest + "x"}});
    EXPECT_EQ(refused.text, "Comments may contain up to 5,000 characters.");
    EXPECT_EQ(service->requests().size(), 1u);
}

// Without sign_in, every kSent row, whatever its arguments, must stop at the session check and
// send nothing.
TEST_F(Relay, every_command_needs_a_stored_sign_in_before_it_sends) {
    for (const auto& sent : kSent) {
        SCOPED_TRACE(std::string(sent.command) + " " + sent.args);
        auto outcome = run(sent.command, json::parse(sent.args));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, "No desktop session is stored. Sign in again.");
    }
    // production_media_cache is not in kSent. With a well-formed UUID it passes its own ID check,
    // which refuses malformed IDs in kRefused, and so it also reaches the session check.
    EXPECT_EQ(run("production_media_cache", {{"assetUuid", "123e4567-e89b-12d3-a456-426614174000"}}).text,
              "No desktop session is stored. Sign in again.");
    // This is checked once after all calls, so a single request from any of them fails the test.
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(Relay, uploads_a_file_of_up_to_5_mib_under_its_own_name) {
    const auto folder = test::make_temp_dir("uploads");
    // 5 * 1024 * 1024 = 5,242,880 bytes is the largest size accepted; over.png is 5,242,881 bytes.
    const std::string exact(5 * 1024 * 1024, 'a');
    test::write_file(folder / "exact.png", exact);
    test::write_file(folder / "over.png", exact + "a");
    test::write_file(folder / "empty.png", "");
    test::write_file(folder / "caf\xE9.png", "pic");  // not UTF-8

    // The file is checked before the sign-in is looked at.
    EXPECT_EQ(run("production_media_upload", {{"kind", "scene"}, {"sourcePath", (folder / "over.png").string()}}).text,
              "Use an image of 5 MB or less.");
    // An empty file gets the same size sentence, so the accepted range is 1 to 5,242,880 bytes.
    EXPECT_EQ(run("production_media_upload", {{"kind", "scene"}, {"sourcePath", (folder / "empty.png").string()}}).text,
              "Use an image of 5 MB or less.");
    // Passing the folder itself fails at the read, with the OS error text appended.
    EXPECT_EQ(run("production_media_upload", {{"kind", "scene"}, {"sourcePath", folder.string()}}).text,
              "Could not read selected image: Is a directory (os error 21)");
    // The exact-size file passes every file check and only then meets the missing sign-in.
    EXPECT_EQ(run("production_media_upload", {{"kind", "scene"}, {"sourcePath", (folder / "exact.png").string()}}).text,
              "No desktop session is stored. Sign in again.");
    // None of the four calls reached the service.
    EXPECT_TRUE(service->requests().empty());

    sign_in();
    // Two replies are scripted for the same path; the expectations below require them to be
    // answered in the order scripted, one per upload.
    service->script("POST", "/production-media/upload.php", ScriptedReply::json(200, {{"asset", {{"asset_uuid", "x"}}}}));
    service->script("POST", "/production-media/upload.php", ScriptedReply::json(200, {{"asset", nullptr}}));
    auto sent = run("production_media_upload", {{"kind", "master"}, {"sourcePath", (folder / "exact.png").string()}});
    // The reply body is answered as compact JSON text, unchanged.
    EXPECT_EQ(sent.text, R"({"asset":{"asset_uuid":"x"}})");
    // A filename that is not valid UTF-8 is sent as reference.jpg, as the second recorded body
    // shows.
    auto odd = run("production_media_upload", {{"kind", "avatar"}, {"sourcePath", (folder / "caf\xE9.png").string()}});
    EXPECT_EQ(odd.text, R"({"asset":null})");

    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 2u);
    // The body is compact with keys in ascending order, and b64 is the whole file encoded:
    // 5,242,880 bytes become 6,990,508 base64 characters.
    EXPECT_EQ(requests[0].body, R"({"b64":")" + base64::encode(exact) + R"(","filename":"exact.png","kind":"master"})");
    // cGlj is the base64 of the three bytes "pic"; kind comes from the args, not from the file.
    EXPECT_EQ(requests[1].body, R"({"b64":"cGlj","filename":"reference.jpg","kind":"avatar"})");
}

}  // namespace
}  // namespace kelvaro
