// The production paths of the loopback double: each known path answers a signed-in caller with
// the members the page reads and refuses a caller without a session; the media it serves is
// consistent with its own records, so the local cache can reuse what it downloaded.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "service/production_paths.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"

namespace kelvaro {
namespace {

using nlohmann::json;

// Builds a request as the client would record it: the path gets the /api prefix, the query is kept
// separate without '?', and a body is set only when one is given, dumped as compact JSON.
test::RecordedRequest request(std::string method, std::string path, std::string query, json body = nullptr) {
    test::RecordedRequest r;
    r.method = std::move(method);
    r.path = "/api" + path;
    r.query = std::move(query);
    if (!body.is_null()) r.body = body.dump();
    return r;
}

// Each case is asked twice with the same request. Signed in, it must answer 200 with the member at
// the pointer; signed out, it must answer 401, so every listed path enforces the session.
TEST(ServicePaths, answer_what_the_page_reads_and_refuse_without_a_session) {
    struct {
        const char* method;
        const char* path;
        const char* query;
        json body;
        const char* pointer;  // a member the page reads
        json expected;        // its value, or null to only require it
    } cases[] = {
        {"POST", "/blueprints/create.php", "", {{"request_uuid", "r1"}}, "/job/job_uuid", "blueprint-job-r1"},
        {"GET", "/blueprints/status.php", "job_uuid=j+1", nullptr, "/job/status", "completed"},
        {"GET", "/blueprints/result.php", "job_uuid=j", nullptr, "/blueprint/title", nullptr},
        {"GET", "/blueprints/script-review.php", "pending=1", nullptr, "/jobs", json::array()},
        {"GET", "/blueprints/script-review.php", "job_uuid=j", nullptr, "/job_status", "awaiting_script"},
        {"GET", "/blueprints/script-review.php", "job_uuid=j", nullptr, "/review/draft/turns/0/speaker_id", "host"},
        {"POST", "/blueprints/script-review.php", "", {{"action", "confirm"}, {"job_uuid", "j"}}, "/job_status", "queued"},
        {"POST", "/blueprints/script-review.php", "", {{"action", "save"}, {"job_uuid", "j"}, {"expected_revision", 3}},
         "/review/revision", 4},
        {"GET", "/reference-images/library.php", "offset=0", nullptr, "/next_offset", nullptr},
        {"POST", "/reference-images/create.php", "", {{"request_uuid", "r2"}}, "/job/job_uuid", "reference-job-r2"},
        {"GET", "/reference-images/status.php", "job_uuid=x", nullptr, "/job/status", "completed"},
        {"GET", "/reference-images/result.php", "job_uuid=x", nullptr, "/result/images/0/b64_json",
         test::kDoubleAssetPngBase64},
        {"GET", "/desktop/blueprints/", "", nullptr, "/items", json::array()},
        {"GET", "/desktop/formats.php", "", nullptr, "/formats/0/name", "Talking head"},
        {"POST", "/desktop/blueprints/sync.php", "", {{"blueprint_uuid", "b"}}, "/ok", true},
        {"POST", "/production-guides/create.php", "", {{"request_uuid", "r3"}}, "/job/job_uuid", "guide-job-r3"},
        {"GET", "/production-guides/status.php", "job_uuid=g", nullptr, "/job/status", "completed"},
        {"GET", "/production-guides/result.php", "job_uuid=g", nullptr, "/production_guide_id", "guide-g"},
        {"POST", "/production-guides/feedback.php", "", {{"action", "rate"}, {"production_guide_id", "p"}},
         "/feedback_uuid", "feedback-p"},
        {"GET", "/production-media/state.php", "production_guide_id=p", nullptr, "/revision", 0},
        {"POST", "/production-media/state.php", "", {{"revision", 4}, {"state", json::object()}}, "/revision", 5},
        {"POST", "/production-media/upload.php", "", {{"b64", "AA=="}, {"filename", "f"}}, "/asset/mime_type",
         "image/png"},
        {"GET", "/production-media/index.php", "kind=scene&offset=0&archived=0", nullptr, "/items", json::array()},
        {"GET", "/production-media/file.php", "asset_uuid=a&metadata=1", nullptr, "/asset/asset_uuid", "a"},
        {"POST", "/production-media/resolve.php", "", {{"index", 0}, {"job_uuid", "j"}}, "/asset/sha256",
         test::kDoubleAssetPngSha256},
        {"POST", "/production-media/archive.php", "", {{"asset_uuid", "a"}, {"restore", true}}, "/asset/archived_at",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + "?" + c.query);
        auto sent = request(c.method, c.path, c.query, c.body);
        // The path is passed without /api alongside the request, whose own path carries the
        // prefix.
        auto reply = test::production_builtin_reply(sent, c.path, true);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        json value = json::parse(reply->body);
        // Presence is asserted on its own so that a case with a null expected value still requires
        // the member to exist.
        ASSERT_TRUE(value.contains(json::json_pointer(c.pointer))) << value.dump();
        if (!c.expected.is_null()) {
            EXPECT_EQ(value[json::json_pointer(c.pointer)], c.expected);
        }

        auto refused = test::production_builtin_reply(sent, c.path, false);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 401);
    }
    // A path outside the production set gets no reply at all, not a 401.
    EXPECT_FALSE(test::production_builtin_reply(request("GET", "/auth/me.php", ""), "/auth/me.php", true));
    // create.php answered a POST above but gets no reply to a GET, so the method is part of the
    // match.
    EXPECT_FALSE(test::production_builtin_reply(request("GET", "/blueprints/create.php", ""), "/blueprints/create.php", true));
}

// The record's sha256 must equal the hash of the decoded image bytes, which is what lets the cache
// compare a download with its record.
TEST(ServicePaths, serve_media_whose_bytes_match_their_record) {
    auto reply = test::production_builtin_reply(request("GET", "/production-media/file.php", "asset_uuid=a&thumbnail=0"),
                                                "/production-media/file.php", true);
    ASSERT_TRUE(reply);
    json value = json::parse(reply->body);
    std::string data_url = value["data_url"];
    ASSERT_TRUE(data_url.starts_with("data:image/png;base64,"));
    // The base64 payload is everything after the first comma. The prefix check above guarantees a
    // comma exists, so find cannot yield npos here.
    auto bytes = base64::decode(data_url.substr(data_url.find(',') + 1));
    // decode reports failure through error(), which is printed if the payload is not valid base64.
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(crypto::sha256_hex(*bytes), value["asset"]["sha256"]);
}

}  // namespace
}  // namespace kelvaro
