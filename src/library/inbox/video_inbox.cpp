/*
 * Three thin wrappers over api_request for the Video Inbox and the web Tessary endpoints. Each
 * first gets the session token; when that fails, the failure is returned and no request is made.
 * Otherwise the service's JSON answer is passed back as it came.
 */
#include "library/inbox/video_inbox.h"

#include "account/api_request.h"
#include "account/session_token.h"

namespace kelvaro {

namespace {

// An absent optional becomes an explicit JSON null rather than a missing key, so the status body
// always carries all four members.
nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

Result<nlohmann::json> desktop_video_inbox(const App& app) {
    auto token = TRY(require_session_token(app));
    return api_request(app, "GET", "/video-inbox/desktop.php", token, std::nullopt);
}

Result<nlohmann::json> desktop_video_inbox_status(const App& app, const std::string& inbox_uuid,
                                                  const std::string& status,
                                                  const std::optional<std::string>& tessary_uuid,
                                                  const std::optional<std::string>& error_code) {
    auto token = TRY(require_session_token(app));
    nlohmann::json body = {{"error_code", text_or_null(error_code)},
                           {"inbox_uuid", inbox_uuid},
                           {"status", status},
                           {"tessary_uuid", text_or_null(tessary_uuid)}};
    return api_request(app, "POST", "/video-inbox/status.php", token, body);
}

Result<nlohmann::json> desktop_web_tessarys(const App& app) {
    auto token = TRY(require_session_token(app));
    return api_request(app, "GET", "/desktop/web-tessarys/", token, std::nullopt);
}

}  // namespace kelvaro
