// The shipped capture through kelvaro-ipc, as the window would run it: no test hooks, the
// system's resolver. Addresses of this machine and of private networks, in every spelling the
// URL parser reads, are refused while listeners on those addresses' ports 80 and 443 count no
// connection. Runs in a network namespace of its own, with a private Secret Service for the token.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "products/web_server.h"
#include "service/service_double.h"
#include "support/run_ipc.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

TEST(ProductCaptureIpc, refuses_addresses_of_this_machine_and_private_networks) {
    if (std::getenv("KELVARO_NO_NETNS")) GTEST_SKIP() << "no network namespace on this machine";
    auto service = ServiceDouble::start();
    auto run = [&](const std::string& command, const json& args) {
        return run_ipc(KELVARO_IPC, {"--api-base", service->base_url(), command, "-"}, args.dump());
    };
    ASSERT_EQ(run("verify_login_code", {{"email", "me@example.com"}, {"code", "123456"}}).exit_code, 0);
    ASSERT_EQ(run("desktop_bootstrap", json::object()).exit_code, 0);
    service->clear_requests();

    std::vector<std::unique_ptr<RawWebServer>> listeners;
    for (const char* address : {"127.0.0.1", "::1"})
        for (int port : {80, 443}) {
            listeners.push_back(RawWebServer::start(address, port));
            ASSERT_TRUE(listeners.back());
            listeners.back()->on("/", {http_reply(200, {{"Content-Type", "text/html"}}, "<p>local</p>")});
        }

    const char* urls[] = {
        "http://127.0.0.1/",
        "https://127.0.0.1/",
        "http://127.0.0.1:443/",
        "http://localhost/",
        "http://2130706433/",
        "http://0x7f.1/",
        "http://0177.0.0.1/",
        "http://127.1/",
        "http://[::1]/",
        "https://[::1]/",
        "http://[::ffff:127.0.0.1]/",
        "http://[::ffff:7f00:1]/",
        "http://[64:ff9b::7f00:1]/",
        "http://0.0.0.0/",
        "http://0/",
        "http://[::]/",
        "http://169.254.169.254/latest/meta-data/",
        "http://10.1.2.3/",
        "http://192.168.0.5/",
        "http://172.16.0.1/",
        "http://100.64.0.1/",
        "http://[fe80::1]/",
        "http://[fc00::1]/",
    };
    for (const char* url : urls) {
        for (const char* action : {"preview", "image"}) {
            SCOPED_TRACE(std::string(action) + " " + url);
            auto refused = run("product_url_import", {{"payload", {{"action", action}, {"url", url}}}});
            EXPECT_EQ(refused.exit_code, 1);
            EXPECT_EQ(refused.out, "Only public website addresses can be imported.");
        }
    }
    auto credentials = run("product_url_import", {{"payload", {{"url", "http://user:pw@127.0.0.1/"}}}});
    EXPECT_EQ(credentials.out, "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials.");
    auto other_port = run("product_url_import", {{"payload", {{"url", "http://127.0.0.1:" + std::to_string(service->port()) + "/api/"}}}});
    EXPECT_EQ(other_port.out, "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials.");

    for (const auto& listener : listeners) EXPECT_EQ(listener->connections(), 0);
    EXPECT_TRUE(service->requests().empty());
}

}  // namespace
}  // namespace kelvaro::test
