/*
 * Asks the service to authorise the transcription usage of a video preparation and answers its
 * reply together with a new request id. The session token is required first, so without one no id
 * is made and no request is sent.
 */
#include "capcut/prep/authorize_prep.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "config/build_constants.h"
#include "util/crypto/uuid.h"

namespace kelvaro::capcut {

Result<nlohmann::json> capcut_authorize_prep(const App& app, double duration_seconds,
                                             const std::optional<nlohmann::json>& assets) {
    auto token = TRY(require_session_token(app));
    std::string request_uuid = crypto::new_uuid_v4();
    nlohmann::json pricing{{"duration_seconds", duration_seconds}};
    // With assets, the pricing carries them and billing_version 2; without them, it carries only
    // duration_seconds.
    if (assets) {
        pricing["assets"] = *assets;
        pricing["billing_version"] = 2;
    }
    nlohmann::json body{{"ai_model", "whisper-1"},
                        {"ai_provider", "openai"},
                        {"app_version", config::kVersion},
                        {"operation_type", "video_prep"},
                        {"pricing_metadata", std::move(pricing)},
                        {"request_uuid", request_uuid}};
    auto reply = TRY(api_request(app, "POST", "/usage/authorize.php", token, body));
    // The request_uuid sent in the body is answered beside the reply, so the page can hand the
    // same id to the prep job.
    return nlohmann::json{{"authorization", std::move(reply)}, {"request_uuid", request_uuid}};
}

}  // namespace kelvaro::capcut
