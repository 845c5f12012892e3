// Paid operations that are not tied to one video or one CapCut preparation: authorised against
// the account's credits under a request id made here, settled afterwards under the same id, and
// the guided plan priced as a whole. Nothing of an authorization is kept on this computer.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account/handlers.h"
#include "account/session_token.h"
#include "command/answer.h"
#include "config/build_constants.h"
#include "util/crypto/uuid.h"

namespace kelvaro::account_handlers {

namespace {

// Unicode White_Space, read from UTF-8 (the code points that are not ASCII come as two- and
// three-byte sequences).
std::size_t white_space_length(std::string_view text, std::size_t at, bool backwards) {
    static constexpr std::string_view kMultiByte[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
        "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
        "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    if (!backwards) {
        char c = text[at];
        if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
        for (auto space : kMultiByte)
            if (text.substr(at).starts_with(space)) return space.size();
    } else {
        char c = text[at - 1];
        if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
        for (auto space : kMultiByte)
            if (text.substr(0, at).ends_with(space)) return space.size();
    }
    return 0;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end) {
        std::size_t n = white_space_length(text, begin, false);
        if (n == 0) break;
        begin += n;
    }
    while (end > begin) {
        std::size_t n = white_space_length(text, end, true);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

nlohmann::json optional_value(const auto& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Token, a new request id, POST /usage/authorize.php; answers the reply's authorization (null
// when it has none) beside the id, and nothing else of the reply.
Result<std::string> authorize(const App& app, nlohmann::json body) {
    std::string token = TRY(require_session_token(app));
    std::string request_uuid = crypto::new_uuid_v4();
    body["request_uuid"] = request_uuid;
    body["app_version"] = config::kVersion;
    auto reply = TRY(api_request(app, "POST", "/usage/authorize.php", token, body));
    nlohmann::json authorization = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("authorization"); it != reply.end()) authorization = *it;
    return answer_json({{"authorization", std::move(authorization)}, {"request_uuid", request_uuid}});
}

}  // namespace

Result<std::string> authorize_blueprint_generation(const App& app, const Args&) {
    return authorize(app, {{"operation_type", "blueprint_generation"}});
}

Result<std::string> authorize_production_guide(const App& app, const Args& args) {
    std::string guide_type = TRY(args.text("guideType"));
    std::optional<std::string> platform_key = TRY(args.optional_text("platformKey"));
    if (guide_type != "self_shoot" && guide_type != "ai_platform") return fail("Invalid Production Guide type.");
    if (guide_type == "ai_platform" && (!platform_key || trim_white_space(*platform_key).empty()))
        return fail("AI platform is required.");
    return authorize(app, {
                              {"operation_type", "production_guide_generation"},
                              {"pricing_metadata", {{"guide_type", guide_type}, {"platform_key", optional_value(platform_key)}}},
                          });
}

Result<std::string> authorize_reference_image(const App& app, const Args& args) {
    std::string reference_type = TRY(args.text("referenceType"));
    std::optional<std::uint8_t> candidate;
    if (const nlohmann::json* value = args.find("avatarCandidateNumber"); value && !value->is_null())
        candidate = TRY(args.u8("avatarCandidateNumber"));

    std::string type(trim_white_space(reference_type));
    if (type != "scene" && type != "style" && type != "product" && type != "environment" && type != "avatar_candidates")
        return fail("Invalid reference image type.");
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

Result<std::string> authorize_tessary_comparison(const App& app, const Args& args) {
    std::uint8_t count = TRY(args.u8("tessaryCount"));
    if (count != 2 && count != 3) return fail("Tessary comparison requires 2 or 3 Tessarys.");
    return authorize(app, {
                              {"operation_type", "comparison_scoring"},
                              {"pricing_metadata", {{"tessary_count", count}}},
                          });
}

Result<std::string> settle_tessary_comparison(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    bool success = TRY(args.boolean("success"));
    std::optional<std::string> error_code = TRY(args.optional_text("errorCode"));
    std::optional<std::uint64_t> processing_time_ms = TRY(args.optional_u64("processingTimeMs"));

    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {
        {"error_code", optional_value(error_code)},
        {"processing_time_ms", optional_value(processing_time_ms)},
        {"request_uuid", request_uuid},
        {"success", success},
    };
    return answer_json(TRY(api_request(app, "POST", "/usage/settle-local.php", token, body)));
}

Result<std::string> quote_video_plan(const App& app, const Args& args) {
    double duration_seconds = TRY(args.f64("durationSeconds"));
    std::string platform_key = TRY(args.text("platformKey"));
    std::string presenter = TRY(args.text("presenter"));
    bool master_visual = TRY(args.boolean("masterVisual"));
    bool scene_references = TRY(args.boolean("sceneReferences"));
    std::uint32_t scene_count = TRY(args.u32("sceneCount"));
    bool include_analysis = TRY(args.boolean("includeAnalysis"));
    bool include_blueprint = TRY(args.boolean("includeBlueprint"));
    bool reuse_avatar = TRY(args.boolean("reuseAvatar"));
    std::optional<bool> include_guide = TRY(args.optional_boolean("includeGuide"));
    std::optional<std::uint32_t> avatar_option_count = TRY(args.optional_u32("avatarOptionCount"));

    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {
        {"avatar_option_count", optional_value(avatar_option_count)},
        // Always a float in the text (45 goes as 45.0): the service reads seconds as a fraction.
        {"duration_seconds", duration_seconds},
        {"include_analysis", include_analysis},
        {"include_blueprint", include_blueprint},
        {"include_guide", include_guide.value_or(true)},
        {"master_visual", master_visual},
        {"platform_key", platform_key},
        {"presenter", presenter},
        {"reuse_avatar", reuse_avatar},
        {"scene_count", scene_count},
        {"scene_references", scene_references},
    };
    return answer_json(TRY(api_request(app, "POST", "/usage/plan-preflight.php", token, body)));
}

}  // namespace kelvaro::account_handlers
