/*
 * Builds the JSON bodies for the service's usage endpoints and sends each with the stored session
 * token. The four authorize_* functions check their arguments locally, then hand an operation body
 * to authorize. authorize adds a fresh request id and the app version, posts the body, and keeps
 * only the reply's authorization beside that id. settle_tessary_comparison and quote_video_plan
 * post their own bodies and return the reply unchanged. Every call reads the token first, so a
 * missing session fails before any request is sent.
 */
#include "account/usage.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "config/build_constants.h"
#include "util/crypto/uuid.h"
#include "util/text/white_space.h"

namespace kelvaro {

namespace {

// An empty optional becomes JSON null rather than a missing key, so every key is always sent; with
// no platform key the body carries "platform_key": null.
nlohmann::json optional_value(const auto& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Token, a new request id, POST /usage/authorize.php; answers the reply's authorization (null
// when it has none) beside the id, and nothing else of the reply.
Result<nlohmann::json> authorize(const App& app, nlohmann::json body) {
    std::string token = TRY(require_session_token(app));
    // A new id is made on every call, so repeating an authorization is a separate request; the
    // caller keeps the returned id to settle later under it.
    std::string request_uuid = crypto::new_uuid_v4();
    // These keys overwrite any key of the same name in the caller's body.
    body["request_uuid"] = request_uuid;
    body["app_version"] = config::kVersion;
    auto reply = TRY(api_request(app, "POST", "/usage/authorize.php", token, body));
    // A reply that is not an object, or has no "authorization", yields null rather than a failure,
    // so callers must check for null.
    nlohmann::json authorization = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("authorization"); it != reply.end()) authorization = *it;
    return nlohmann::json{{"authorization", std::move(authorization)}, {"request_uuid", request_uuid}};
}

}  // namespace

Result<nlohmann::json> authorize_blueprint_generation(const App& app) {
    return authorize(app, {{"operation_type", "blueprint_generation"}});
}

Result<nlohmann::json> authorize_production_guide(const App& app, const std::string& guide_type,
                                                  const std::optional<std::string>& platform_key) {
    // Compared exactly and untrimmed, unlike the reference type below, so " self_shoot" is
    // refused.
    if (guide_type != "self_shoot" && guide_type != "ai_platform") return fail("Invalid Production Guide type.");
    // A key of only white space counts as missing for ai_platform; the key is still sent
    // untrimmed, and for self_shoot any key passes as given.
    if (guide_type == "ai_platform" && (!platform_key || text::trim_white_space(*platform_key).empty()))
        return fail("AI platform is required.");
    return authorize(app, {
                              {"operation_type", "production_guide_generation"},
                              {"pricing_metadata", {{"guide_type", guide_type}, {"platform_key", optional_value(platform_key)}}},
                          });
}

Result<nlohmann::json> authorize_reference_image(const App& app, const std::string& reference_type,
                                                 std::optional<std::uint8_t> candidate) {
    // The trimmed text is both checked and sent.
    std::string type(text::trim_white_space(reference_type));
    if (type != "scene" && type != "style" && type != "product" && type != "environment" && type != "avatar_candidates")
        return fail("Invalid reference image type.");
    // Only avatar_candidates may carry a number, and it must be 1 to 3 or absent; ("style", 2) and
    // ("avatar_candidates", 0) both fail.
    bool candidate_ok = type == "avatar_candidates" ? (!candidate || (*candidate >= 1 && *candidate <= 3)) : !candidate;
    if (!candidate_ok) return fail("Invalid avatar candidate number.");

    return authorize(app, {
                              {"operation_type", "screenshot_generation"},
                              {"ai_provider", "openai"},
                              {"ai_model", "gpt-image-2"},
                              {"pricing_metadata",
                               {{"avatar_candidate_number", optional_value(candidate)}, {"reference_type", type}}},
                          });
}

Result<nlohmann::json> authorize_tessary_comparison(const App& app, std::uint8_t count) {
    // Exactly 2 or 3; any other count fails before the token is read.
    if (count != 2 && count != 3) return fail("Tessary comparison requires 2 or 3 Tessarys.");
    return authorize(app, {
                              {"operation_type", "comparison_scoring"},
                              {"pricing_metadata", {{"tessary_count", count}}},
                          });
}

Result<nlohmann::json> settle_tessary_comparison(const App& app, const ComparisonSettlement& settlement) {
    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {
        {"error_code", optional_value(settlement.error_code)},
        {"processing_time_ms", optional_value(settlement.processing_time_ms)},
        {"request_uuid", settlement.request_uuid},
        {"success", settlement.success},
    };
    // The whole reply is returned, unlike the authorizations, which keep only the authorization.
    return api_request(app, "POST", "/usage/settle-local.php", token, body);
}

Result<nlohmann::json> quote_video_plan(const App& app, const VideoPlan& plan) {
    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {
        {"avatar_option_count", optional_value(plan.avatar_option_count)},
        // Always a float in the text (45 goes as 45.0): the service reads seconds as a fraction.
        {"duration_seconds", plan.duration_seconds},
        {"include_analysis", plan.include_analysis},
        {"include_blueprint", plan.include_blueprint},
        {"include_guide", plan.include_guide.value_or(true)},
        {"master_visual", plan.master_visual},
        {"platform_key", plan.platform_key},
        {"presenter", plan.presenter},
        {"reuse_avatar", plan.reuse_avatar},
        {"scene_count", plan.scene_count},
        {"scene_references", plan.scene_references},
    };
    return api_request(app, "POST", "/usage/plan-preflight.php", token, body);
}

}  // namespace kelvaro
