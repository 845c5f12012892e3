// The sign-in life through kelvaro-ipc, as a person would try it by hand: request a code,
// verify it, restore the session, bootstrap the account's folder, check a file in it, sign out;
// each a separate process against the loopback double, with the token in a real (private)
// Secret Service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/service_double.h"
#include "support/run_ipc.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

TEST(IpcEndToEnd, requests_verifies_restores_bootstraps_and_signs_out) {
    auto service = ServiceDouble::start();
    const std::string base = service->base_url();
    auto ipc = [&](const std::string& command, const std::string& args = "{}") {
        return run_ipc(KELVARO_IPC, {"--api-base", base, command, args});
    };

    auto sent = ipc("send_login_code", R"({"email":"Me@Example.com"})");
    EXPECT_EQ(sent.exit_code, 0);
    EXPECT_EQ(sent.out, R"({"message":"Code sent.","ok":true})");

    auto wrong = ipc("verify_login_code", R"({"email":"Me@Example.com","code":"000000"})");
    EXPECT_EQ(wrong.exit_code, 1);
    EXPECT_EQ(wrong.out, "That code is not valid.");

    // Arguments from standard input, as for payloads beyond the command-line limit.
    auto verified = run_ipc(KELVARO_IPC, {"--api-base", base, "verify_login_code", "-"}, R"({"email":"Me@Example.com","code":"123456"})");
    ASSERT_EQ(verified.exit_code, 0) << verified.out;
    std::string token = json::parse(verified.out).at("token");

    auto restored = ipc("restore_session");
    EXPECT_EQ(restored.exit_code, 0);
    EXPECT_EQ(restored.out,
              R"({"authenticated":true,"email":"Me@Example.com","session":{"ok":true,"user":{"email":"Me@Example.com","id":1}}})");

    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path app_data = std::filesystem::path(data) / "ai.kelvaro.desktop";
    // The account with id 1 keeps its files under the digest of "id:1".
    const std::filesystem::path clip =
        app_data / "accounts" / "b824aa9f0adf7e5566e10d86dff0cb8babe4f754ac92f43a4ba1b53f888fb24d" / "clip.mp4";
    auto no_root = ipc("verify_local_file", json{{"path", clip.string()}}.dump());
    EXPECT_EQ(no_root.exit_code, 1);
    EXPECT_EQ(no_root.out, "Local account storage is not initialized. Sign in again.");

    auto bootstrap = ipc("desktop_bootstrap");
    EXPECT_EQ(bootstrap.exit_code, 0);
    EXPECT_EQ(bootstrap.out,
              R"({"account":{"email":"Me@Example.com","id":1},"credits":{"balance":"100.00"},"ok":true})");
    write_file(clip, "1234567");
    auto checked = ipc("verify_local_file", json{{"path", clip.string()}}.dump());
    EXPECT_EQ(checked.exit_code, 0);
    EXPECT_EQ(checked.out, R"({"exists":true,"size":7})");

    auto out = ipc("logout");
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.out, R"({"ok":true})");
    auto after = ipc("restore_session");
    EXPECT_EQ(after.out, R"({"authenticated":false})");
    // Signed out: the account's files stay on disk but are out of reach.
    EXPECT_EQ(ipc("verify_local_file", json{{"path", clip.string()}}.dump()).out,
              "Local account storage is not initialized. Sign in again.");
    EXPECT_TRUE(std::filesystem::exists(clip));

    auto requests = service->requests();
    std::vector<std::string> seen;
    for (const auto& request : requests) seen.push_back(request.method + " " + request.path);
    EXPECT_EQ(seen, (std::vector<std::string>{"POST /api/auth/send-code.php", "POST /api/auth/verify-code.php",
                                              "POST /api/auth/verify-code.php", "GET /api/auth/me.php",
                                              "GET /api/desktop/bootstrap.php", "POST /api/auth/logout.php"}));
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + token);

    auto device = json::parse(requests[2].body)["device"]["device_uuid"].get<std::string>();
    EXPECT_EQ(read_file(app_data / "desktop-state.json"),
              "{\n  \"email\": \"Me@Example.com\",\n  \"device_uuid\": \"" + device + "\",\n  \"local_account_scope\": null\n}");
}

}  // namespace
}  // namespace kelvaro::test
