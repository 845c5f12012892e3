/*
 * Sends a guide's star rating, adds a comment to an existing feedback entry, and reads or writes a
 * guide's media state, each as one relay request to the service. The rating and the comment are
 * checked here first, so bad input fails without any service call. The comment is addressed by
 * feedback_uuid, the entry the rating created, not by the guide id.
 */
#include "production/work/guide_feedback.h"

#include "account/relay.h"
#include "config/build_constants.h"
#include "util/text/unicode_text.h"

namespace kelvaro::production_work {

namespace {

// Counted in Unicode scalar values, not bytes: 5,000 two-byte UTF-8 letters (10,000 bytes) still
// pass.
constexpr std::size_t kCommentLimit = 5000;

}  // namespace

Result<std::string> submit_production_guide_rating(const App& app, const std::string& production_guide_id,
                                                   const std::string& production_guide_name, std::uint8_t rating) {
    // Rejected before any request is made: 0 and 6 through 255 fail here.
    if (rating < 1 || rating > 5) return fail("Choose a rating from 1 to 5 stars.");

    // The app version is sent with each rating.
    nlohmann::json body = {
        {"action", "rate"},
        {"production_guide_id", production_guide_id},
        {"production_guide_name", production_guide_name},
        {"rating", rating},
        {"app_version", config::kVersion},
    };
    return relay_post(app, "/production-guides/feedback.php", body);
}

Result<std::string> submit_production_guide_comment(const App& app, const std::string& feedback_uuid,
                                                    const std::string& comment) {
    // Both checks come before the token, so they are reported without a sign-in too.
    std::string_view trimmed = trim_white_space(comment);
    if (trimmed.empty()) return fail("Enter a comment or choose Skip.");
    // The limit applies after trimming, so surrounding white space never counts, and only the
    // trimmed text is sent.
    if (count_scalar_values(trimmed) > kCommentLimit) return fail("Comments may contain up to 5,000 characters.");

    nlohmann::json body = {
        {"action", "comment"},
        {"feedback_uuid", feedback_uuid},
        {"comment", std::string(trimmed)},
    };
    return relay_post(app, "/production-guides/feedback.php", body);
}

Result<std::string> production_guide_media_state(const App& app, const std::string& production_guide_id,
                                                 std::optional<nlohmann::json> state,
                                                 std::optional<std::uint64_t> revision) {
    // A state of null reads; any other value (false, 0, "" included) is written.
    if (!state)
        return relay_get(app, with_encoded("/production-media/state.php?production_guide_id=", production_guide_id));
    // Without a revision the write goes out with revision 0.
    nlohmann::json body = {
        {"production_guide_id", production_guide_id},
        {"state", std::move(*state)},
        {"revision", revision.value_or(0)},
    };
    return relay_post(app, "/production-media/state.php", body);
}

}  // namespace kelvaro::production_work
