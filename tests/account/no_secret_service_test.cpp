// Without any Secret Service (no session bus at all) the program keeps no token anywhere: every
// command that needs one fails with the store's own sentence, and sign-in stores nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "account_app.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

class NoSecretService : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A bus address that leads nowhere, and no display to start a bus from.
        std::string nowhere = "unix:path=" + make_temp_dir("no-bus").string() + "/bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }

    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    std::unique_ptr<platform::SecretStore> store = platform::make_libsecret_store();
    AccountApp account{*store, service->base_url()};
    const App& app = account.app;
};

constexpr const char* kUnreachable = "Couldn't access platform secure storage: ";

TEST_F(NoSecretService, reports_the_store_and_keeps_no_token) {
    auto read = require_session_token(app);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with(kUnreachable)) << read.error();
    auto stored = store_session_token(app, "tok");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().starts_with(kUnreachable)) << stored.error();
    clear_session_token(app);  // silent

    // The service accepts the code, but the token has nowhere to go: the state is not written.
    auto verified = run_account_command(app, "verify_login_code", {{"email", "a@b.c"}, {"code", "123456"}});
    EXPECT_FALSE(verified.ok);
    EXPECT_TRUE(verified.text.starts_with(kUnreachable)) << verified;
    EXPECT_FALSE(std::filesystem::exists(account.state_file()));

    for (const char* command : {"authorize_blueprint_generation", "desktop_update_policy"}) {
        auto outcome = run_account_command(app, command, json::object());
        EXPECT_TRUE(outcome.text.starts_with(kUnreachable)) << command << ": " << outcome;
    }
    service->clear_requests();
    EXPECT_EQ(run_account_command(app, "restore_session", json::object()).text, R"({"authenticated":false})");
    EXPECT_EQ(run_account_command(app, "logout", json::object()).text, R"({"ok":true})");
    EXPECT_TRUE(service->requests().empty());
}

}  // namespace
}  // namespace kelvaro::test
