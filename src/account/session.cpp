#include "account/session.h"

#include "account/api_request.h"
#include "account/desktop_state.h"
#include "account/service_platform.h"
#include "account/session_token.h"
#include "config/build_constants.h"
#include "util/crypto/uuid.h"

namespace kelvaro {

namespace {

nlohmann::json signed_out() { return {{"authenticated", false}}; }

// Local sign-out: the token goes, the scope goes; the address and installation id stay so the
// next sign-in is recognised as the same device. Failures here are not the user's to act on.
void sign_out_locally(const App& app) {
    clear_session_token(app);
    (void)modify_desktop_state(app, [](DesktopState& state) { state.local_account_scope.reset(); });
}

}  // namespace

Result<nlohmann::json> send_login_code(const App& app, const std::string& email) {
    nlohmann::json body = {{"email", email}};
    return api_request(app, "POST", "/auth/send-code.php", std::nullopt, body);
}

Result<nlohmann::json> verify_login_code(const App& app, const std::string& email, const std::string& code) {
    DesktopState state = read_desktop_state(app);
    // A new id is kept only when the verification succeeds; until then each attempt makes its own.
    std::string device_uuid = state.device_uuid ? *state.device_uuid : crypto::new_uuid_v4();
    nlohmann::json body = {
        {"code", code},
        {"device",
         {{"app_version", config::kVersion},
          {"device_name", kDeviceName},
          {"device_uuid", device_uuid},
          {"os_version", kServicePlatform},
          {"platform", kServicePlatform}}},
        {"email", email},
        {"session_type", "desktop"},
    };
    auto reply = TRY(api_request(app, "POST", "/auth/verify-code.php", std::nullopt, body));

    const nlohmann::json* token = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("token"); it != reply.end() && it->is_string()) token = &*it;
    if (!token) return fail("Desktop token missing");

    TRY(store_session_token(app, token->get<std::string>()));
    TRY(modify_desktop_state(app, [&](DesktopState& stored) {
        stored.email = email;
        stored.device_uuid = device_uuid;
        stored.local_account_scope.reset();
    }));
    return reply;
}

nlohmann::json restore_session(const App& app) {
    DesktopState state = read_desktop_state(app);
    auto token = require_session_token(app);
    if (!token) return signed_out();

    auto session = api_request(app, "GET", "/auth/me.php", *token, std::nullopt);
    if (!session) {
        // Offline counts too: a session the service cannot confirm is not kept.
        sign_out_locally(app);
        return signed_out();
    }
    return {
        {"authenticated", true},
        {"email", state.email ? nlohmann::json(*state.email) : nlohmann::json(nullptr)},
        {"session", std::move(*session)},
    };
}

void logout(const App& app) {
    if (auto token = require_session_token(app))
        (void)api_request(app, "POST", "/auth/logout.php", *token, nlohmann::json::object());
    sign_out_locally(app);
}

}  // namespace kelvaro
