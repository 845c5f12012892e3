// The URL import command's requests to the service (the loopback double) after a capture with
// test hooks from web servers on this machine, in the test's own network namespace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "products/url_import.h"
#include "products/web_server.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"
#include "util/base64.h"

namespace kelvaro::products {
namespace {

using nlohmann::json;
using test::http_reply;
using test::ScriptedReply;

struct UrlImport : ::testing::Test {
    std::unique_ptr<test::ServiceDouble> service = test::ServiceDouble::start();
    test::SignedInApp signed_in{true, service->base_url()};
    std::unique_ptr<test::RawWebServer> shop;
    CaptureHooks hooks;

    void SetUp() override {
        // GTEST_SKIP in SetUp also skips the test body, which would otherwise need the port-80
        // listener.
        if (std::getenv("KELVARO_NO_NETNS")) GTEST_SKIP() << "no network namespace on this machine";
        shop = test::RawWebServer::start("127.0.0.1", 80);
        ASSERT_TRUE(shop);
        hooks.resolve = [](const std::string& host, std::uint16_t port) -> Result<std::vector<SocketAddress>> {
            if (host != "shop.test") return fail("Name or service not known");
            return std::vector<SocketAddress>{{*parse_ip_literal("127.0.0.1"), port}};
        };
        // Every address is allowed, so loopback counts as public here, unlike in the shipped
        // capture.
        hooks.allows = [](const IpAddress&) { return true; };
        service->accept_token("tok-1");
        ASSERT_TRUE(store_session_token(signed_in.app(), "tok-1"));
    }
    // An empty type sends no Content-Type header at all, which is the last case in
    // previews_only_pages.
    void serve(const std::string& path, const std::string& type, const std::string& body) {
        shop->on(path, {http_reply(200, type.empty() ? std::vector<std::pair<std::string, std::string>>{}
                                                     : std::vector<std::pair<std::string, std::string>>{{"Content-Type", type}},
                                   body)});
    }
    // Turns the Result into an Outcome holding either the success text or the error text.
    test::Outcome run(const json& payload) {
        auto result = import_product_url(signed_in.app(), payload, hooks);
        return result ? test::Outcome{true, *result} : test::Outcome{false, result.error()};
    }
    // The one body sent to the import path, or "" when nothing was sent.
    std::string sent_body() {
        auto requests = service->requests();
        if (requests.empty()) return "";
        // More than one request is reported, but the first body is still returned.
        EXPECT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/api/products/import-url.php");
        EXPECT_EQ(requests[0].header("Authorization").value_or(""), "Bearer tok-1");
        return requests[0].body;
    }
};

// The relative Location is resolved on the shop. Both the address sent and the draft's website_url
// are the final one, with the host lowercased, spaces trimmed and %20 kept, and the HTML travels
// base64-encoded in html_b64.
TEST_F(UrlImport, sends_a_captured_page_with_the_address_after_redirects) {
    shop->on("/start", {http_reply(302, {{"Location", "/Product%20Page"}}, "")});
    serve("/Product%20Page", "TEXT/HTML; charset=UTF-8", "<h1>Shop</h1>");
    auto outcome = run({{"action", "preview"}, {"url", " http://SHOP.test/start "}});
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(json::parse(outcome.text)["draft"]["website_url"], "http://shop.test/Product%20Page");
    EXPECT_EQ(sent_body(), R"({"action":"desktop_preview","html_b64":")" + base64::encode("<h1>Shop</h1>") +
                               R"(","url":"http://shop.test/Product%20Page"})");
}

// With no action the capture is treated as a page preview. Content types match whatever their case
// or parameters, and any other type, including none, is refused before a request.
TEST_F(UrlImport, previews_only_pages) {
    struct {
        const char* type;
        bool page;
    } cases[] = {
        {"text/html", true},
        {"application/xhtml+xml", true},
        {"Text/Html; Charset=UTF-8", true},
        {"image/jpeg", false},
        {"application/json", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared per case so sent_body sees only this case's request.
        service->clear_requests();
        serve("/p", c.type, "<p>x</p>");
        auto outcome = run({{"url", "http://shop.test/p"}});
        if (c.page) {
            EXPECT_TRUE(outcome.ok) << outcome.text;
            EXPECT_NE(sent_body(), "");
        } else {
            EXPECT_EQ(outcome.text, "Enter the product or service page URL rather than an image or file URL.");
            EXPECT_EQ(sent_body(), "");
        }
    }
}

// An image capture follows the 301 and takes the body whatever its content type. It sends the URL
// exactly as given, spaces included, not the address after redirects.
TEST_F(UrlImport, sends_a_captured_picture_with_the_address_as_given) {
    shop->on("/pic", {http_reply(301, {{"Location", "/pic.png"}}, "")});
    serve("/pic.png", "text/html", "not really a picture");
    auto outcome = run({{"action", "image"}, {"url", "  http://shop.test/pic "}});
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(json::parse(outcome.text)["image_token"], "image-token-1");
    EXPECT_EQ(sent_body(), R"({"action":"desktop_image","b64":")" + base64::encode("not really a picture") +
                               R"(","url":"  http://shop.test/pic "})");
}

// save and attach_image set capture_source to "desktop", overriding "web", and save's draft keys
// go out ascending. analysis_quote passes its payload unchanged, even a numeric url. None of these
// fetch anything, so the shop sees no connection.
TEST_F(UrlImport, relays_save_attach_and_quote_payloads) {
    struct {
        json payload;
        const char* body;
    } cases[] = {
        {{{"action", "save"}, {"draft", {{"b", 1}, {"a", 2}}}, {"capture_source", "web"}},
         R"({"action":"save","capture_source":"desktop","draft":{"a":2,"b":1}})"},
        {{{"action", "attach_image"}, {"image_token", "t"}}, R"({"action":"attach_image","capture_source":"desktop","image_token":"t"})"},
        {{{"action", "analysis_quote"}, {"url", 5}}, R"({"action":"analysis_quote","url":5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        service->clear_requests();
        EXPECT_TRUE(run(c.payload).ok);
        EXPECT_EQ(sent_body(), c.body);
    }
    EXPECT_EQ(shop->connections(), 0);
}

// Actions match exactly. A payload that is not an object, or that lacks a string url, fails the
// URL check even when its action is not a string. A 404 from the shop, its default reply, gives
// the not-found message.
TEST_F(UrlImport, refuses_unknown_actions_and_failed_captures_without_a_request) {
    struct {
        json payload;
        const char* error;
    } cases[] = {
        {{{"action", "Preview"}, {"url", "http://shop.test/"}}, "Unsupported product import action."},
        {{{"action", "local_image"}}, "Unsupported product import action."},
        {json::object(), "Enter a valid public HTTP or HTTPS URL."},
        {{{"action", nullptr}, {"url", 7}}, "Enter a valid public HTTP or HTTPS URL."},
        {{{"action", 3}}, "Enter a valid public HTTP or HTTPS URL."},
        {json::array({"image", "http://shop.test/"}), "Enter a valid public HTTP or HTTPS URL."},
        {"http://shop.test/", "Enter a valid public HTTP or HTTPS URL."},
        {{{"action", "image"}, {"url", "http://shop.test/missing"}}, "This page was not found. Check the URL or enter details manually."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        EXPECT_EQ(run(c.payload).text, c.error);
    }
    // Requests are never cleared in this test, so an empty result covers every case.
    EXPECT_EQ(sent_body(), "");
}

}  // namespace
}  // namespace kelvaro::products
