/*
 * Maps a service error reply to the text the user reads. It reads "error" as a string code, which
 * defaults to "Request failed", and matches known codes to fixed sentences. Two plan-option codes
 * prefer the reply's own message. Any other code answers "message", or else the code itself with
 * underscores turned into spaces.
 */
#include "account/service_error.h"

#include <algorithm>
#include <string_view>

namespace kelvaro {

namespace {

// A reply that is not an object, such as an array, a scalar or null, reads as having no members at
// all.
const nlohmann::json* member(const nlohmann::json& reply, const char* key) {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : &*it;
}

// A member that is present but is not a string, such as a numeric balance, reads as absent.
std::optional<std::string> string_member(const nlohmann::json& reply, const char* key) {
    const nlohmann::json* value = member(reply, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

constexpr const char* kInvalidDuration =
    "Kelvaro could not determine a valid video duration. Retry video preparation before analyzing.";
constexpr const char* kInvalidPlanOptions =
    "The preparation settings are invalid. Reopen preparation and check the selected options. This is not a credit "
    "shortage.";

}  // namespace

std::string service_error_text(const nlohmann::json& reply) {
    // Codes are compared as whole texts, case-sensitively; a reply without a text code is a
    // plain failure.
    std::string code = string_member(reply, "error").value_or("Request failed");

    if (code == "invalid_duration" || code == "duration_required") return kInvalidDuration;
    if (code == "api_key_required") return "Your account is set to use your own API key, but no active API key is available.";
    if (code == "credit_refund_debt") return "AI usage is blocked while a credit refund balance is outstanding.";
    if (code == "insufficient_credits") {
        std::string text = std::string(kInsufficientCreditsPrefix) + "Insufficient AI credits.";
        // The balance is shown only when it is sent as a string. For example,
        // {"error":"insufficient_credits","balance":"12"} gives
        // "KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 12".
        if (auto balance = string_member(reply, "balance")) text += " Current balance: " + *balance;
        return text;
    }
    if (code == "video_duration_too_long")
        return "This video is longer than the maximum supported 300 seconds for managed-credit analysis.";
    if (code == "video_duration_price_changed")
        return "The video duration moved into a different pricing tier. The reserved credits were refunded. Click "
               "Analyze again to refresh the quote.";
    // Unlike the codes above, which ignore "message", these two codes use the service's message
    // when there is one.
    if (code == "invalid_plan_options" || code == "invalid_avatar_option_count")
        return string_member(reply, "message").value_or(kInvalidPlanOptions);

    // For example, {"error":"rate_limited"} with no message gives "rate limited". A reply with
    // neither member gives "Request failed".
    if (auto message = string_member(reply, "message")) return *message;
    std::replace(code.begin(), code.end(), '_', ' ');
    return code;
}

}  // namespace kelvaro
