/*
 * Prices a library video's duration with the service, then reserves that price under a fresh
 * request UUID. quote_video_analysis stores the duration it priced on the record;
 * authorize_video_analysis compares the current duration against it, and the UUID it stores is
 * what transcription and job creation later expect.
 */
#include "library/analysis/pricing.h"

#include <cmath>

#include "account/api_request.h"
#include "account/session_token.h"
#include "library/analysis/analysis_frames.h"
#include "library/analysis/record_update.h"
#include "library/analysis/reply_member.h"
#include "library/store.h"
#include "util/crypto/uuid.h"

namespace kelvaro {

Result<nlohmann::json> quote_video_analysis(const App& app, const std::string& video_id) {
    auto token = TRY(require_session_token(app));
    auto video = TRY(find_local_video(app, video_id));
    double duration = TRY(validated_video_duration(video));
    nlohmann::json body = {{"operation_type", kVideoAnalysisOperation},
                           {"pricing_metadata", {{"duration_seconds", duration}}}};
    auto quote = TRY(api_request(app, "POST", "/usage/quote.php", token, body));
    // Stored only after the service answered, so a failed quote leaves the earlier priced duration
    // in place.
    TRY(update_local_video(app, video_id,
                           [&](LocalVideo& stored) { stored.analysis_pricing_duration_seconds = duration; }));
    return nlohmann::json{{"duration_seconds", duration}, {"ok", true}, {"quote", std::move(quote)}};
}

Result<nlohmann::json> authorize_video_analysis(const App& app, const std::string& video_id) {
    auto token = TRY(require_session_token(app));
    auto video = TRY(find_local_video(app, video_id));
    // Only proves that every prepared frame can be sent; the frames go with the job creation.
    TRY(collect_analysis_frames(app, video));
    double duration = TRY(validated_video_duration(video));
    // With no stored quote the current duration stands in and the check passes; priced 12.0
    // against 12.0005 passes, 12.0 against 12.002 is refused.
    double priced = video.analysis_pricing_duration_seconds.value_or(duration);
    if (std::fabs(priced - duration) > kDurationTolerance)
        return fail("Video duration changed after pricing. Request a new quote and try again.");

    // Each authorisation gets a new UUID, so a retry is a new request to the service; the old job
    // UUID and error are cleared with it.
    std::string request_uuid = crypto::new_uuid_v4();
    TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
        stored.analysis_request_uuid = request_uuid;
        stored.analysis_job_uuid.reset();
        stored.analysis_error.reset();
        stored.status = "authorizing";
    }));

    nlohmann::json body = {{"app_version", kAppVersion},
                           {"operation_type", kVideoAnalysisOperation},
                           {"pricing_metadata", {{"duration_seconds", priced}}},
                           {"request_uuid", request_uuid}};
    auto reply = api_request(app, "POST", "/usage/authorize.php", token, body);
    if (!reply) {
        TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
            // A refusal returns the record to "tessary_ready" or "ready" depending on whether it
            // holds a Tessary, keeping the new request UUID.
            stored.status = stored.tessary ? "tessary_ready" : "ready";
            stored.analysis_error = reply.error();
        }));
        return std::move(reply).take_error();
    }
    TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
        stored.analysis_payment_source = reply_text(*reply, {"authorization", "payment_source"});
        stored.status = "transcribing";
    }));
    const nlohmann::json* authorization = reply_member(*reply, {"authorization"});
    return nlohmann::json{{"authorization", authorization ? *authorization : nlohmann::json(nullptr)},
                          {"ok", true},
                          {"request_uuid", request_uuid}};
}

}  // namespace kelvaro
