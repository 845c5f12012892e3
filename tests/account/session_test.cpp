// The session token in the real Secret Service (a private D-Bus session with its own unlocked
// keyring) and the commands against the loopback double: the exact request each command sends
// and the answer it gives, the sign-in life (verify, restore, sign out) with desktop-state.json
// byte for byte, and the refusals that send nothing.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "account/desktop_state.h"
#include "account/session_token.h"
#include "account_app.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// One store for the process: the Secret Service connection is shared anyway.
platform::SecretStore& keyring() {
    // A function-local static, built on the first call and reused by every test in the process.
    static auto store = platform::make_libsecret_store();
    return *store;
}

// Reads the keyring directly, not through the app, so tests see what is really stored. A read
// error is recorded as a test failure and reported as no token. An absent entry gives nullopt.
std::optional<std::string> stored_token() {
    auto token = keyring().read(kSessionService, kSessionUser);
    EXPECT_TRUE(token) << token.error();
    return token ? *token : std::nullopt;
}

// Builds the exact bytes expected in desktop-state.json. It uses two-space indentation and the key
// order email, device_uuid, local_account_scope, with no trailing newline. A null pointer becomes
// JSON null and other values are JSON-escaped. Example: ("e@x", "d", nullptr) ends with
// `"local_account_scope": null\n}`.
std::string state_text(const char* email, const char* device, const char* scope) {
    auto field = [](const char* value) { return value ? json(value).dump() : std::string("null"); };
    return "{\n  \"email\": " + field(email) + ",\n  \"device_uuid\": " + field(device) +
           ",\n  \"local_account_scope\": " + field(scope) + "\n}";
}

class Session : public ::testing::Test {
protected:
    // The keyring outlives each test, so SetUp deletes the entry to start every test with no
    // session. A failed removal aborts the test.
    void SetUp() override { ASSERT_TRUE(keyring().remove(kSessionService, kSessionUser)); }

    // Stores through the app, then also registers the same token with the double through
    // `accept_token`.
    void store_token(const std::string& token) {
        auto stored = store_session_token(app, token);
        ASSERT_TRUE(stored) << stored.error();
        service->accept_token(token);
    }
    void write_state(const char* email, const char* device, const char* scope) {
        // Writes the state file in the same exact format that the checks expect back.
        write_file(account.state_file(), state_text(email, device, scope));
    }
    std::string state_file_text() { return read_file(account.state_file()); }

    // Declared before `account`, which reads its base URL during initialisation.
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    AccountApp account{keyring(), service->base_url()};
    const App& app = account.app;
};

TEST_F(Session, keeps_one_token_in_the_secret_store) {
    auto none = require_session_token(app);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "No desktop session is stored. Sign in again.");
    // Clearing with nothing stored must not fail.
    clear_session_token(app);  // nothing stored: silent

    ASSERT_TRUE(store_session_token(app, "first"));
    // The second store replaces the first, so only one token is kept.
    ASSERT_TRUE(store_session_token(app, "zweiter-Schlüssel-✓-😀"));
    auto read = require_session_token(app);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "zweiter-Schlüssel-✓-😀");

    // The limit is 1,280 UTF-16 code units: 640 characters outside the BMP fill it exactly.
    std::string at_limit;
    // Each of the 640 emoji is two UTF-16 units, so the total is 1,280. Appending "a" makes 1,281,
    // one over.
    for (int i = 0; i < 640; ++i) at_limit += "😀";
    ASSERT_TRUE(store_session_token(app, at_limit));
    EXPECT_EQ(*require_session_token(app), at_limit);
    auto too_long = store_session_token(app, at_limit + "a");
    ASSERT_FALSE(too_long);
    // The oversized token is refused with the platform-storage message prefix.
    EXPECT_TRUE(too_long.error().starts_with("Platform secure storage failure: ")) << too_long.error();
    // A refused store leaves the previous token in place.
    EXPECT_EQ(*require_session_token(app), at_limit);

    // A NUL would be cut off by the store: refused rather than kept short.
    auto with_nul = store_session_token(app, std::string("ab\0cd", 5));
    ASSERT_FALSE(with_nul);
    EXPECT_TRUE(with_nul.error().starts_with("Platform secure storage failure: ")) << with_nul.error();
    // The NUL refusal also leaves the stored token untouched.
    EXPECT_EQ(*require_session_token(app), at_limit);

    clear_session_token(app);
    EXPECT_EQ(require_session_token(app).error(), "No desktop session is stored. Sign in again.");
    // Reading the keyring directly confirms the entry is gone, not merely hidden from the app.
    EXPECT_EQ(stored_token(), std::nullopt);
}

TEST_F(Session, signs_in_with_an_emailed_code) {
    // Leading and trailing spaces and mixed case are kept: the body below carries the email
    // exactly as typed.
    auto sent = run_account_command(app, "send_login_code", {{"email", "  Mixed@Example.COM "}});
    ASSERT_TRUE(sent.ok) << sent;
    EXPECT_EQ(sent.text, R"({"message":"Code sent.","ok":true})");
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/auth/send-code.php");
    EXPECT_EQ(requests[0].body, R"({"email":"  Mixed@Example.COM "})");
    // Requesting a code is unauthenticated.
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    // Sending a code writes no state file.
    EXPECT_FALSE(std::filesystem::exists(account.state_file()));

    // A stored scope goes; the installation id stays as stored.
    write_state("old@example.com", "11111111-2222-4333-8444-555555555555", "abc");
    service->clear_requests();
    service->script("POST", "/auth/verify-code.php",
                    ScriptedReply::json(200, {{"token", "tok-new"}, {"user", {{"id", 9}}}}));
    auto verified = run_account_command(app, "verify_login_code", {{"email", "New@Example.com"}, {"code", "000111"}});
    ASSERT_TRUE(verified.ok) << verified;
    EXPECT_EQ(verified.text, R"({"token":"tok-new","user":{"id":9}})");
    requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/auth/verify-code.php");
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    // The device block reuses the stored installation id and reports windows as both platform and
    // os_version. The email goes as typed.
    EXPECT_EQ(requests[0].body,
              R"({"code":"000111","device":{"app_version":"0.2.3","device_name":"Kelvaro Desktop",)"
              R"("device_uuid":"11111111-2222-4333-8444-555555555555","os_version":"windows","platform":"windows"},)"
              R"("email":"New@Example.com","session_type":"desktop"})");
    EXPECT_EQ(stored_token(), "tok-new");
    // The email is replaced by the one just verified, the device id is kept and the scope becomes
    // null.
    EXPECT_EQ(state_file_text(), state_text("New@Example.com", "11111111-2222-4333-8444-555555555555", nullptr));
}

TEST_F(Session, makes_an_installation_id_that_only_a_success_keeps) {
    const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // Returns the device_uuid from the request at `index`. When too few requests were recorded it
    // records a failure and returns "", instead of indexing out of range.
    auto sent_uuid = [&](std::size_t index) {
        auto requests = service->requests();
        EXPECT_GT(requests.size(), index);
        return requests.size() > index ? requests[index].json_body()["device"]["device_uuid"].get<std::string>()
                                       : std::string();
    };

    // The first attempt is refused with a 400.
    service->script("POST", "/auth/verify-code.php", ScriptedReply::json(400, {{"error", "invalid_code"}}));
    auto refused = run_account_command(app, "verify_login_code", {{"email", "a@b.c"}, {"code", "1"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "invalid code");
    // A refused verification writes no state, so the id it generated is not kept.
    EXPECT_FALSE(std::filesystem::exists(account.state_file()));

    auto accepted = run_account_command(app, "verify_login_code", {{"email", "a@b.c"}, {"code", "123456"}});
    ASSERT_TRUE(accepted.ok) << accepted;
    std::string first = sent_uuid(0), second = sent_uuid(1);
    EXPECT_TRUE(std::regex_match(first, uuid_v4)) << first;
    EXPECT_TRUE(std::regex_match(second, uuid_v4)) << second;
    // The two ids differ, so the failed attempt's id was discarded rather than reused.
    EXPECT_NE(first, second);
    // Only the successful attempt's id is written to the state file.
    EXPECT_EQ(state_file_text(), state_text("a@b.c", second.c_str(), nullptr));
    // The stored token is the one from the command's own answer.
    EXPECT_EQ(stored_token(), json::parse(accepted.text)["token"].get<std::string>());
}

TEST_F(Session, stores_nothing_without_a_text_token) {
    store_token("kept");
    write_state("e@x", "d", "scope");
    // Replies without a string `token`: key missing, null, a number, and a top-level array.
    for (json reply : {json{{"ok", true}}, json{{"token", nullptr}}, json{{"token", 5}}, json::array({"token"})}) {
        service->script("POST", "/auth/verify-code.php", ScriptedReply::json(200, reply));
        auto outcome = run_account_command(app, "verify_login_code", {{"email", "n@x"}, {"code", "1"}});
        EXPECT_FALSE(outcome.ok) << reply;
        EXPECT_EQ(outcome.text, "Desktop token missing") << reply;
    }
    EXPECT_EQ(stored_token(), "kept");
    // After a missing token, neither the keyring nor the state file changes.
    EXPECT_EQ(state_file_text(), state_text("e@x", "d", "scope"));
}

TEST_F(Session, keeps_the_token_when_the_state_cannot_be_written) {
    // A file where the application data folder should be: no state can be written there.
    std::filesystem::create_directories(account.app_data().parent_path());
    // A plain file in place of the data folder makes writing the state file fail at the OS level.
    write_file(account.app_data(), "not a folder");
    service->script("POST", "/auth/verify-code.php", ScriptedReply::json(200, {{"token", "tok-stored"}}));
    auto outcome = run_account_command(app, "verify_login_code", {{"email", "a@b.c"}, {"code", "1"}});
    EXPECT_FALSE(outcome.ok);
    // The error text carries the OS error detail.
    EXPECT_NE(outcome.text.find(" (os error "), std::string::npos) << outcome;
    // The token is already stored when the state write fails, and it stays stored.
    EXPECT_EQ(stored_token(), "tok-stored");
}

TEST_F(Session, restores_a_session_the_service_still_accepts) {
    // Without a token: signed out, nothing sent, nothing written.
    auto none = run_account_command(app, "restore_session", json::object());
    // With no token the answer is signed out, without contacting the service.
    EXPECT_EQ(none.text, R"({"authenticated":false})");
    EXPECT_TRUE(service->requests().empty());
    EXPECT_FALSE(std::filesystem::exists(account.state_file()));

    store_token("tok-live");
    // A null email in the state must come back as null in the answer.
    write_state(nullptr, "d", "scope");
    service->script("GET", "/auth/me.php", ScriptedReply::json(200, {{"user", {{"id", 3}}}}));
    auto restored = run_account_command(app, "restore_session", json::object());
    ASSERT_TRUE(restored.ok);
    // `email` comes from the local state and `session` is the me.php reply as received.
    EXPECT_EQ(restored.text, R"({"authenticated":true,"email":null,"session":{"user":{"id":3}}})");
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/auth/me.php");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-live");
    EXPECT_EQ(stored_token(), "tok-live");
    // A confirmed session leaves the state file unchanged, scope included.
    EXPECT_EQ(state_file_text(), state_text(nullptr, "d", "scope"));
}

TEST_F(Session, signs_out_locally_when_the_session_cannot_be_confirmed) {
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;  // none: the service is unreachable
    } cases[] = {
        {"refused", ScriptedReply::json(401, {{"error", "unauthorized"}})},
        {"not JSON", ScriptedReply::text(502, "<html>down</html>")},
        {"dropped", ScriptedReply::dropped()},
        {"unreachable", std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_token("tok-old");
        write_state("e@x", "d", "scope");
        // An app whose base URL is a loopback port used for the unreachable case.
        AccountApp offline{keyring(), "http://127.0.0.1:1/api"};
        // Only the unreachable case uses the offline app, because it has no scripted reply.
        const App& used = c.reply ? app : offline.app;
        // The offline app keeps its own state file, so the starting state is written there.
        if (!c.reply) write_file(offline.state_file(), state_text("e@x", "d", "scope"));
        else service->script("GET", "/auth/me.php", *c.reply);

        auto outcome = run_account_command(used, "restore_session", json::object());
        // Failing to confirm the session still counts as a successful command that answers signed
        // out.
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.text, R"({"authenticated":false})");
        EXPECT_EQ(stored_token(), std::nullopt);
        // The token is deleted and the scope cleared, while the email and device id stay.
        EXPECT_EQ(read_file((c.reply ? account : offline).state_file()), state_text("e@x", "d", nullptr));
    }
}

TEST_F(Session, logs_out_at_the_service_and_locally) {
    // Without a token: nothing sent, the scope goes all the same.
    write_state("e@x", "d", "scope");
    auto quiet = run_account_command(app, "logout", json::object());
    EXPECT_EQ(quiet.text, R"({"ok":true})");
    EXPECT_TRUE(service->requests().empty());
    // With no token stored, logout still clears the scope locally and sends nothing.
    EXPECT_EQ(state_file_text(), state_text("e@x", "d", nullptr));

    store_token("tok-bye");
    write_state("e@x", "d", "scope");
    // A service error during logout must not block the local sign-out.
    service->script("POST", "/auth/logout.php", ScriptedReply::json(500, {{"error", "boom"}}));
    auto out = run_account_command(app, "logout", json::object());
    EXPECT_EQ(out.text, R"({"ok":true})");
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/auth/logout.php");
    // Logout sends an empty JSON object with the token as a Bearer credential.
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-bye");
    EXPECT_EQ(stored_token(), std::nullopt);
    // The local effects match the no-token case: the token is gone, and only the scope is cleared.
    EXPECT_EQ(state_file_text(), state_text("e@x", "d", nullptr));

    // Unreachable service: the token goes anyway.
    store_token("tok-offline");
    // Logout against the unreachable base URL.
    AccountApp offline{keyring(), "http://127.0.0.1:1/api"};
    EXPECT_EQ(run_account_command(offline.app, "logout", json::object()).text, R"({"ok":true})");
    // Even unreachable, logout answers ok and removes the token.
    EXPECT_EQ(stored_token(), std::nullopt);
}

}  // namespace
}  // namespace kelvaro::test
