// The guarded capture against real web servers on this machine, inside the test's own network
// namespace (tests/harness/with-netns), so servers may use ports 80 and 443 and nothing leaves
// the machine. Test hooks map the test names to loopback addresses and count loopback addresses
// as allowed except 127.0.0.3, which stands for a private address; pinning, proxy refusal,
// re-checks, limits and time-outs are the shipped ones.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "products/capture/capture.h"
#include "products/web_server.h"
#include "util/task_pool.h"

namespace kelvaro::products {
namespace {

using test::http_reply;
using test::RawReply;
using test::RawWebServer;

constexpr std::size_t kLimit = 1000;

// Names and the addresses they resolve to, shared with lookup workers that may outlive a test.
struct Names {
    std::mutex mutex;
    std::condition_variable released;
    bool hang = false;
    bool release = false;
    std::map<std::string, std::vector<std::string>> addresses;
    std::vector<std::string> looked_up;
};

CaptureHooks hooks_for(const std::shared_ptr<Names>& names) {
    CaptureHooks hooks;
    hooks.resolve = [names](const std::string& host, std::uint16_t port) -> Result<std::vector<SocketAddress>> {
        std::unique_lock lock(names->mutex);
        names->looked_up.push_back(host);
        if (names->hang) names->released.wait(lock, [&] { return names->release; });
        auto it = names->addresses.find(host);
        if (it == names->addresses.end()) return fail("Name or service not known");
        std::vector<SocketAddress> out;
        for (const auto& text : it->second) out.push_back({*parse_ip_literal(text), port});
        return out;
    };
    hooks.allows = [](const IpAddress& address) {
        return is_public_ip(address) || (!address.v6 && address.bytes[0] == 127 && address.bytes[3] != 3);
    };
    return hooks;
}

struct Capture : ::testing::Test {
    std::shared_ptr<Names> names = std::make_shared<Names>();
    CaptureHooks hooks = hooks_for(names);
    TaskPool lookups{"lookups", 4};
    std::unique_ptr<RawWebServer> shop, cdn, intranet;

    void SetUp() override {
        if (std::getenv("KELVARO_NO_NETNS")) GTEST_SKIP() << "no network namespace on this machine";
        names->addresses = {{"shop.test", {"127.0.0.1"}},
                            {"cdn.test", {"127.0.0.2"}},
                            {"intranet.test", {"127.0.0.3"}},
                            {"mixed.test", {"127.0.0.1", "127.0.0.3"}}};
        shop = RawWebServer::start("127.0.0.1", 80);
        cdn = RawWebServer::start("127.0.0.2", 80);
        intranet = RawWebServer::start("127.0.0.3", 80);
        ASSERT_TRUE(shop && cdn && intranet);
    }
    void TearDown() override {
        std::lock_guard lock(names->mutex);
        names->release = true;
        names->released.notify_all();
    }

    Result<CapturedResource> capture(const std::string& url, std::size_t limit = kLimit) {
        return capture_product_page(lookups, url, limit, hooks);
    }
    // The captured final URL, content type and body on one line, or the error text.
    std::string outcome(const std::string& url, std::size_t limit = kLimit) {
        auto captured = capture(url, limit);
        if (!captured) return captured.error();
        return captured->final_url + " | " + captured->content_type + " | " + captured->body;
    }
    static RawReply page(const std::string& body, const std::string& type = "text/html") {
        return {http_reply(200, {{"Content-Type", type}}, body)};
    }
    static RawReply redirect(int status, const std::string& location) {
        return {http_reply(status, {{"Location", location}}, "")};
    }
};

TEST_F(Capture, follows_redirects_as_new_checked_hops_each_resolved_once) {
    shop->on("/a/b/start", redirect(302, "/a/b/r2"));
    shop->on("/a/b/r2", redirect(301, "../c/./r3"));
    shop->on("/a/c/r3", redirect(307, "//cdn.test/final?x=1#frag"));
    cdn->on("/final?x=1", page("<p>done</p>"));

    EXPECT_EQ(outcome("  HTTP://SHOP.test/a/b/start "), "http://cdn.test/final?x=1#frag | text/html | <p>done</p>");
    EXPECT_EQ(names->looked_up, (std::vector<std::string>{"shop.test", "shop.test", "shop.test", "cdn.test"}));
    EXPECT_EQ(shop->connections() + cdn->connections(), 4);
}

TEST_F(Capture, ends_redirect_chains_by_the_first_rule_they_break) {
    for (int i = 1; i <= 4; ++i) shop->on("/loop" + std::to_string(i), redirect(302, "/loop" + std::to_string(i + 1)));
    shop->on("/w1", redirect(302, "/w2"));
    shop->on("/w2", redirect(302, "/w3"));
    shop->on("/w3", redirect(302, "/w4"));
    shop->on("/w4", redirect(302, "https://user@shop.test/"));
    shop->on("/self", redirect(302, ""));
    shop->on("/inside", redirect(302, "http://intranet.test/admin"));
    shop->on("/mixed", redirect(303, "http://mixed.test/"));
    shop->on("/ftp", redirect(302, "ftp://shop.test/file"));
    shop->on("/port", redirect(302, "https://shop.test:8443/"));
    shop->on("/invalid", redirect(302, "http://[::1/"));
    shop->on("/none300", {http_reply(300, {}, "")});
    shop->on("/none304", {"HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n"});
    shop->on("/binary", redirect(302, "/caf\xC3\xA9"));
    struct {
        const char* url;
        const char* error;
    } cases[] = {
        {"http://shop.test/loop1", "The website redirected too many times. Enter details manually."},
        {"http://shop.test/self", "The website redirected too many times. Enter details manually."},
        {"http://shop.test/w1", "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials."},
        {"http://shop.test/inside", "Only public website addresses can be imported."},
        {"http://shop.test/mixed", "Only public website addresses can be imported."},
        {"http://intranet.test/", "Only public website addresses can be imported."},
        {"http://shop.test/ftp", "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials."},
        {"http://shop.test/port", "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials."},
        {"http://shop.test/invalid", "The website returned an invalid redirect."},
        {"http://shop.test/none300", "The website returned a redirect without a destination."},
        {"http://shop.test/none304", "The website returned a redirect without a destination."},
        {"http://shop.test/binary", "The website returned a redirect without a destination."},
        {"http://unknown.test/", "The website address could not be resolved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(outcome(c.url), c.error);
    }
    // Nothing was ever sent to the private address.
    EXPECT_EQ(intranet->connections(), 0);
    // Four requests for each over-long chain, and no more.
    int loop_requests = 0;
    for (const auto& head : shop->request_heads())
        if (head.starts_with("GET /loop") || head.starts_with("GET /self")) ++loop_requests;
    EXPECT_EQ(loop_requests, 8);
}

TEST_F(Capture, answers_each_status_with_its_text) {
    struct {
        int status;
        const char* error;
    } cases[] = {
        {429, "This website is rate-limiting requests. Try again later or enter details manually."},
        {404, "This page was not found. Check the URL or enter details manually."},
        {403, "This website restricts automated imports from this connection. Enter details manually to continue; "
              "photos can be added later."},
        {503, "The website returned HTTP 503. Try again later or enter details manually."},
        {410, "The website returned HTTP 410. Try again later or enter details manually."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = "/status" + std::to_string(c.status);
        shop->on(path, {http_reply(c.status, {{"Content-Type", "text/html"}}, "<p>no</p>")});
        EXPECT_EQ(outcome("http://shop.test" + path), c.error);
    }
}

TEST_F(Capture, sends_one_plain_get_for_the_checked_url) {
    shop->on("/a%20b/c?q=%22x%22", page("ok"));
    EXPECT_EQ(outcome("http://shop.test/a b\\c?q=\"x\""), "http://shop.test/a%20b/c?q=%22x%22 | text/html | ok");
    auto heads = shop->request_heads();
    ASSERT_EQ(heads.size(), 1u);
    const std::string& head = heads[0];
    EXPECT_TRUE(head.starts_with("GET /a%20b/c?q=%22x%22 HTTP/1.1\r\n")) << head;
    EXPECT_NE(head.find("\r\nHost: shop.test\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Kelvaro Product Import/1.0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept: text/html,application/xhtml+xml,image/*;q=0.8\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Accept-Encoding"), std::string::npos) << head;
}

// libcurl may key its address cache without the trailing dot; the pin answers both spellings, and
// a missed pin would end in a refused lookup rather than an unchecked one.
TEST_F(Capture, reaches_a_host_written_with_a_trailing_dot_through_its_pin) {
    names->addresses["shop.test."] = {"127.0.0.1"};
    shop->on("/", page("dotted"));
    EXPECT_EQ(outcome("http://SHOP.test./"), "http://shop.test./ | text/html | dotted");
    EXPECT_EQ(names->looked_up, std::vector<std::string>{"shop.test."});
}

TEST_F(Capture, takes_the_final_content_type_and_bounds_the_body) {
    std::string at_limit(kLimit, 'a');
    auto chunked = [](const std::string& body, std::size_t piece) {
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (std::size_t at = 0; at < body.size(); at += piece) {
            std::string part = body.substr(at, piece);
            char size[16];
            std::snprintf(size, sizeof size, "%zx", part.size());
            out += std::string(size) + "\r\n" + part + "\r\n";
        }
        return out + "0\r\n\r\n";
    };
    shop->on("/typed", page("x", "Text/HTML; Charset=ISO-8859-1"));
    shop->on("/latin", page("x", "text/html; charset=caf\xE9"));
    shop->on("/untyped", {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx"});
    shop->on("/informational",
             {"HTTP/1.1 100 Continue\r\nContent-Type: image/png\r\n\r\n" + http_reply(200, {{"Content-Type", "text/plain"}}, "y")});
    shop->on("/exact", page(at_limit));
    shop->on("/chunked-exact", {chunked(at_limit, 300)});
    shop->on("/chunked-over", {chunked(at_limit + "b", 300)});
    // A declared length over the limit: the head alone is sent and the connection held open, so
    // reading the body would wait for ever.
    shop->on("/declared-over", {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1001\r\n\r\n", true});
    shop->on("/cut", {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\nonly this"});

    EXPECT_EQ(outcome("http://shop.test/typed"), "http://shop.test/typed | Text/HTML; Charset=ISO-8859-1 | x");
    EXPECT_EQ(outcome("http://shop.test/latin"), "http://shop.test/latin |  | x");
    EXPECT_EQ(outcome("http://shop.test/untyped"), "http://shop.test/untyped |  | x");
    EXPECT_EQ(outcome("http://shop.test/informational"), "http://shop.test/informational | text/plain | y");
    EXPECT_EQ(outcome("http://shop.test/exact"), "http://shop.test/exact | text/html | " + at_limit);
    EXPECT_EQ(outcome("http://shop.test/chunked-exact"), "http://shop.test/chunked-exact | text/html | " + at_limit);
    EXPECT_EQ(outcome("http://shop.test/chunked-over"), "This page or image is too large to import.");
    EXPECT_EQ(outcome("http://shop.test/declared-over"), "This page or image is too large to import.");
    EXPECT_EQ(outcome("http://shop.test/exact", kLimit - 1), "This page or image is too large to import.");
    // A body broken off after the head is the client's own text, without the retrieval words.
    auto cut = outcome("http://shop.test/cut");
    EXPECT_FALSE(cut.starts_with("Could not retrieve")) << cut;
    EXPECT_FALSE(cut.starts_with("http://")) << cut;
}

TEST_F(Capture, reports_a_failed_connection_before_any_head) {
    names->addresses["closed.test"] = {"127.0.0.9"};
    auto refused = outcome("http://closed.test/");
    EXPECT_TRUE(refused.starts_with("Could not retrieve this website from your computer: ")) << refused;
}

TEST_F(Capture, ignores_proxy_settings) {
    auto proxy = RawWebServer::start("127.0.0.1", 3128);
    ASSERT_TRUE(proxy);
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(name, "http://127.0.0.1:3128", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    shop->on("/", page("direct"));
    EXPECT_EQ(outcome("http://shop.test/"), "http://shop.test/ | text/html | direct");
    EXPECT_EQ(proxy->connections(), 0);
}

TEST_F(Capture, checks_the_certificate_against_the_host_name_through_the_pin) {
    auto ca = test::TestCa::create();
    ca.issue("shop", "shop.test");
    auto tls = test::TlsWebServer::start("127.0.0.1", ca, "shop", "<p>secure</p>");
    ASSERT_TRUE(tls);
    hooks.ca_roots_file = ca.ca_file.string();
    names->addresses["other.test"] = {"127.0.0.1"};

    EXPECT_EQ(outcome("https://shop.test/"), "https://shop.test/ | text/html | <p>secure</p>");
    auto wrong = outcome("https://other.test/");
    EXPECT_TRUE(wrong.starts_with("Could not retrieve this website from your computer: ")) << wrong;
    EXPECT_EQ(tls->requests(), 1);
    // Without the test CA the system's roots are used, which do not know it.
    hooks.ca_roots_file.clear();
    auto untrusted = outcome("https://shop.test/");
    EXPECT_TRUE(untrusted.starts_with("Could not retrieve this website from your computer: ")) << untrusted;
}

TEST_F(Capture, gives_up_on_a_lookup_at_the_deadline) {
    names->hang = true;
    EXPECT_EQ(outcome("http://shop.test/"), "The website address lookup timed out.");
    EXPECT_EQ(shop->connections(), 0);
}

}  // namespace
}  // namespace kelvaro::products
