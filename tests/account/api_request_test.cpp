// The service request function against the loopback double over real HTTP: the exact request
// it sends, the sentence it makes of every kind of reply, transport failures and redirects.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account_app.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// A fresh loopback service double for each test, so api_request speaks real HTTP. `service` is
// declared before `account` because the account's constructor reads service->base_url().
class ApiRequest : public ::testing::Test {
protected:
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    MemorySecretStore secrets;
    AccountApp account{secrets, service->base_url()};
    const App& app = account.app;
};

// A port nothing listens on: a listener bound and closed again.
std::string closed_base_url() {
    // A second double obtains a port that was just listening. Destroying it closes the listener,
    // leaving a URL whose port is expected to refuse connections.
    auto other = ServiceDouble::start();
    std::string url = other->base_url();
    other.reset();
    return url;
}

TEST_F(ApiRequest, sends_exactly_the_request_it_is_given) {
    json descending = json::object();
    descending["zeta"] = 1;
    descending["alpha"] = {{"b", 45.0}, {"a", nullptr}};
    descending["Beta"] = "ü \"q\"";
    struct Case {
        const char* method;
        const char* path;
        std::optional<std::string> token;
        std::optional<json> body;
        const char* expected_path;
        const char* expected_query;
        const char* expected_body;
    } cases[] = {
        {"GET", "/auth/me.php", "tok-1", std::nullopt, "/api/auth/me.php", "", ""},
        {"GET", "/desktop/app-version.php?platform=windows", "tok-2", std::nullopt, "/api/desktop/app-version.php",
         "platform=windows", ""},
        {"POST", "/auth/send-code.php", std::nullopt, json{{"email", " A@B.com "}}, "/api/auth/send-code.php", "",
         R"({"email":" A@B.com "})"},
        {"POST", "/usage/plan-preflight.php", "tok-3", descending, "/api/usage/plan-preflight.php", "",
         R"({"Beta":"ü \"q\"","alpha":{"a":null,"b":45.0},"zeta":1})"},
        {"POST", "/auth/logout.php", "tok-4", json::object(), "/api/auth/logout.php", "", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        // Cleared so that each case counts only its own request.
        service->clear_requests();
        // The script key is the path up to '?', e.g. "/desktop/app-version.php" for the second
        // case. Without a '?', find gives npos and substr keeps the whole path.
        service->script(c.method, std::string(c.path).substr(0, std::string(c.path).find('?')),
                        ScriptedReply::json(200, {{"ok", true}}));
        auto reply = api_request(app, c.method, c.path, c.token, c.body);
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(*reply, json({{"ok", true}}));

        auto requests = service->requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests[0];
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.expected_path);
        EXPECT_EQ(request.query, c.expected_query);
        EXPECT_EQ(request.body, c.expected_body);
        // Builds the expected header from the case's token, giving an optional string or nullopt,
        // to compare with the recorded header.
        EXPECT_EQ(request.header("Authorization"), c.token ? std::optional("Bearer " + *c.token) : std::nullopt);
        EXPECT_EQ(request.header("Content-Type"),
                  c.body ? std::optional<std::string>("application/json") : std::nullopt);
        EXPECT_EQ(request.header("Expect"), std::nullopt);
        EXPECT_EQ(request.header("User-Agent"), std::nullopt);
        EXPECT_EQ(request.header("Accept"), "*/*");
        EXPECT_NE(request.header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    }
}

// Methods are matched exactly, so lower-case "get" and the empty string are refused too. The
// double records nothing, showing the check happens before any connection is made.
TEST_F(ApiRequest, refuses_other_methods_without_sending_anything) {
    for (const char* method : {"get", "PUT", "DELETE", ""}) {
        auto reply = api_request(app, method, "/auth/me.php", std::nullopt, std::nullopt);
        ASSERT_FALSE(reply) << method;
        EXPECT_EQ(reply.error(), "Unsupported method") << method;
    }
    EXPECT_TRUE(service->requests().empty());
}

// A 2xx body that parses as exactly one JSON value, white space around it allowed, comes back
// as-is, even null or an object with an "error" member. An empty or non-JSON body, including one
// with trailing text or a byte order mark, gives "HTTP <code> <reason>: <body>". Invalid UTF-8 in
// that body is replaced by the replacement character.
TEST_F(ApiRequest, answers_each_kind_of_reply) {
    const std::string not_utf8 = "bad \xFF\xFE bytes \xE2\x82";
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool ok;
        // Known "error" codes map to fixed sentences whatever their message. insufficient_credits
        // gets the "KV_INSUFFICIENT_CREDITS::" prefix and shows the balance only when it is a
        // string. invalid_plan_options uses its message, even an empty one. A code not matched
        // exactly, case included, uses a string message, or else the code with underscores turned
        // into spaces. A JSON reply with no "error" member gives "Request failed".
        std::string expected;  // the answer's compact JSON, or the error text
    } cases[] = {
        {"2xx object", ScriptedReply::json(200, {{"b", 1}, {"a", 2.5}}), true, R"({"a":2.5,"b":1})"},
        {"2xx array", ScriptedReply::json(201, json::array({1, "x"})), true, R"([1,"x"])"},
        {"2xx scalar with white space", ScriptedReply::text(200, " \n\"done\"\r\n", "application/json"), true,
         R"("done")"},
        {"2xx with error member", ScriptedReply::json(200, {{"error", "insufficient_credits"}}), true,
         R"({"error":"insufficient_credits"})"},
        {"2xx null", ScriptedReply::text(200, "null", "application/json"), true, "null"},
        {"empty 200", ScriptedReply::text(200, "", "application/json"), false, "HTTP 200 OK: "},
        {"404 page", ScriptedReply::text(404, "<html>\n<b>gone</b>\n</html>"), false,
         "HTTP 404 Not Found: <html>\n<b>gone</b>\n</html>"},
        {"502 page", ScriptedReply::text(502, "<h1>Bad gateway</h1>"), false,
         "HTTP 502 Bad Gateway: <h1>Bad gateway</h1>"},
        {"unknown status", ScriptedReply::text(599, "oops", "text/plain"), false, "HTTP 599 <unknown status code>: oops"},
        {"trailing text", ScriptedReply::text(200, R"({"a":1} x)", "application/json"), false,
         R"(HTTP 200 OK: {"a":1} x)"},
        {"byte order mark", ScriptedReply::text(200, "\xEF\xBB\xBF{}", "application/json"), false,
         "HTTP 200 OK: \xEF\xBB\xBF{}"},
        {"not UTF-8", ScriptedReply::text(400, not_utf8, "text/plain; charset=latin1"), false,
         "HTTP 400 Bad Request: bad \xEF\xBF\xBD\xEF\xBF\xBD bytes \xEF\xBF\xBD"},
        {"invalid_duration with message",
         ScriptedReply::json(400, {{"error", "invalid_duration"}, {"message", "ignored"}}), false,
         "Kelvaro could not determine a valid video duration. Retry video preparation before analyzing."},
        {"duration_required", ScriptedReply::json(400, {{"error", "duration_required"}}), false,
         "Kelvaro could not determine a valid video duration. Retry video preparation before analyzing."},
        {"api_key_required", ScriptedReply::json(403, {{"error", "api_key_required"}, {"message", "x"}}), false,
         "Your account is set to use your own API key, but no active API key is available."},
        {"credit_refund_debt", ScriptedReply::json(402, {{"error", "credit_refund_debt"}}), false,
         "AI usage is blocked while a credit refund balance is outstanding."},
        {"insufficient credits with text balance",
         ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", "3.50"}, {"message", "x"}}), false,
         "KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 3.50"},
        {"insufficient credits with numeric balance",
         ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", 3.5}}), false,
         "KV_INSUFFICIENT_CREDITS::Insufficient AI credits."},
        {"insufficient credits without balance", ScriptedReply::json(402, {{"error", "insufficient_credits"}}), false,
         "KV_INSUFFICIENT_CREDITS::Insufficient AI credits."},
        {"video_duration_too_long", ScriptedReply::json(400, {{"error", "video_duration_too_long"}}), false,
         "This video is longer than the maximum supported 300 seconds for managed-credit analysis."},
        {"video_duration_price_changed", ScriptedReply::json(409, {{"error", "video_duration_price_changed"}}), false,
         "The video duration moved into a different pricing tier. The reserved credits were refunded. Click Analyze "
         "again to refresh the quote."},
        {"invalid_plan_options with message",
         ScriptedReply::json(400, {{"error", "invalid_plan_options"}, {"message", "Pick a presenter."}}), false,
         "Pick a presenter."},
        {"invalid_plan_options with empty message",
         ScriptedReply::json(400, {{"error", "invalid_plan_options"}, {"message", ""}}), false, ""},
        {"invalid_avatar_option_count without message",
         ScriptedReply::json(400, {{"error", "invalid_avatar_option_count"}, {"message", 5}}), false,
         "The preparation settings are invalid. Reopen preparation and check the selected options. This is not a "
         "credit shortage."},
        {"Insufficient_Credits (case differs)", ScriptedReply::json(402, {{"error", "Insufficient_Credits"}}), false,
         "Insufficient Credits"},
        {"other code with message", ScriptedReply::json(403, {{"error", "plan_locked"}, {"message", "Locked."}}), false,
         "Locked."},
        {"other code without message", ScriptedReply::json(403, {{"error", "plan_is_locked_now"}}), false,
         "plan is locked now"},
        {"numeric code with message", ScriptedReply::json(401, {{"error", 7}, {"message", "Sign in."}}), false,
         "Sign in."},
        {"empty object", ScriptedReply::json(500, json::object()), false, "Request failed"},
        {"array", ScriptedReply::json(500, json::array({"error"})), false, "Request failed"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        service->script("GET", "/reply", c.reply);
        auto reply = api_request(app, "GET", "/reply", std::nullopt, std::nullopt);
        // On a mismatch, prints the answer's JSON or the error text, whichever came back.
        ASSERT_EQ(static_cast<bool>(reply), c.ok) << (reply ? reply->dump() : reply.error());
        if (c.ok) EXPECT_EQ(reply->dump(), c.expected);
        else EXPECT_EQ(reply.error(), c.expected);
    }
}

// A connection dropped without a reply and a refused connection both produce "Network error: ". A
// 200 whose body is cut short produces neither that prefix nor an HTTP sentence, but some other
// non-empty error.
TEST_F(ApiRequest, tells_a_missing_reply_from_a_body_cut_short) {
    service->script("GET", "/dropped", ScriptedReply::dropped());
    auto dropped = api_request(app, "GET", "/dropped", std::nullopt, std::nullopt);
    ASSERT_FALSE(dropped);
    EXPECT_TRUE(dropped.error().starts_with("Network error: ")) << dropped.error();

    service->script("GET", "/partial", ScriptedReply::partial(200, R"({"items":[1,2)"));
    auto partial = api_request(app, "GET", "/partial", std::nullopt, std::nullopt);
    ASSERT_FALSE(partial);
    EXPECT_FALSE(partial.error().starts_with("Network error: ")) << partial.error();
    EXPECT_FALSE(partial.error().starts_with("HTTP ")) << partial.error();
    EXPECT_FALSE(partial.error().empty());

    // The base is changed on account.app itself, the object `app` refers to, and the call then
    // passes account.app directly.
    account.app.api_base_url = closed_base_url();
    auto refused = api_request(account.app, "GET", "/auth/me.php", "tok", std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Network error: ")) << refused.error();
}

// A 307 to the same host repeats the POST with its body and bearer token. To another host name on
// this machine the body follows but Authorization is dropped. A target off this machine, a file
// URL or ftp all end in a network error.
TEST_F(ApiRequest, follows_redirects_only_where_they_are_safe) {
    auto other = ServiceDouble::start();
    std::string same_host = service->base_url() + "/target";
    // Another host name for this machine: the token must not follow the redirect there.
    std::string other_host = "http://localhost:" + std::to_string(other->port()) + "/api/elsewhere";
    struct Case {
        const char* name;
        std::string location;
        bool ok;
    } cases[] = {
        {"same host", same_host, true},
        {"another host", other_host, true},
        {"a host off this machine", "http://10.255.255.1/api/x", false},
        {"a file", "file:///etc/passwd", false},
        {"ftp", "ftp://127.0.0.1/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service->clear_requests();
        other->clear_requests();
        service->script("POST", "/moved", ScriptedReply::redirect(307, c.location));
        service->script("POST", "/target", ScriptedReply::json(200, {{"at", "target"}}));
        other->script("POST", "/elsewhere", ScriptedReply::json(200, {{"at", "elsewhere"}}));
        auto reply = api_request(app, "POST", "/moved", "secret-token", json{{"a", 1}});
        ASSERT_EQ(static_cast<bool>(reply), c.ok) << (reply ? reply->dump() : reply.error());
        if (!c.ok) {
            EXPECT_TRUE(reply.error().starts_with("Network error: ")) << reply.error();
            continue;
        }
        // Selects the double that should have received the redirected request.
        auto& target = c.location == same_host ? *service : *other;
        auto requests = target.requests();
        ASSERT_FALSE(requests.empty());
        const auto& last = requests.back();
        EXPECT_EQ(last.body, R"({"a":1})");
        if (c.location == same_host) EXPECT_EQ(last.header("Authorization"), "Bearer secret-token");
        else EXPECT_EQ(last.header("Authorization"), std::nullopt);
    }

    // A loop ends with an error instead of running forever.
    for (int i = 0; i < 20; ++i) service->script("GET", "/loop", ScriptedReply::redirect(302, service->base_url() + "/loop"));
    // Every scripted reply sends the request back to /loop. The call still returns a network
    // error, so the client gives up after a bounded number of redirects.
    auto loop = api_request(app, "GET", "/loop", std::nullopt, std::nullopt);
    ASSERT_FALSE(loop);
    EXPECT_TRUE(loop.error().starts_with("Network error: ")) << loop.error();
}

TEST_F(ApiRequest, speaks_plain_http_only_to_this_machine) {
    // A plain-http base anywhere but loopback is refused before any connection is tried.
    for (const char* base : {"http://10.255.255.1/api", "http://example.invalid/api", "ftp://127.0.0.1/api"}) {
        // Each base here either uses plain http to a host that is not loopback or uses a scheme
        // other than http. Every one fails as a network error.
        account.app.api_base_url = base;
        auto reply = api_request(account.app, "GET", "/auth/me.php", "tok", std::nullopt);
        ASSERT_FALSE(reply) << base;
        EXPECT_TRUE(reply.error().starts_with("Network error: ")) << reply.error();
    }
}

}  // namespace
}  // namespace kelvaro::test
