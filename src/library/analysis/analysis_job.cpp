/*
 * Runs the last two service steps of a paid analysis for one library record. create_video_analysis
 * sends the frames gathered by collect_analysis_frames with the request UUID set at authorisation
 * and the priced duration, and records the job UUID the service answers. sync_video_analysis later
 * polls the job's status, by job UUID or else by request UUID, and maps it onto the record. Every
 * record change goes through update_local_video, so after each service call the record is reread
 * and only the named fields are written. Without a priced duration on the record no job is
 * created.
 */
#include "library/analysis/analysis_job.h"

#include <cmath>

#include "account/api_request.h"
#include "account/session_token.h"
#include "library/analysis/analysis_frames.h"
#include "library/analysis/pricing.h"
#include "library/analysis/record_update.h"
#include "library/analysis/reply_member.h"
#include "library/store.h"
#include "util/json/depth.h"
#include "util/time/rfc3339.h"
#include "util/url/percent_encode.h"

namespace kelvaro {

namespace {

// Absent optionals become JSON null, so every metadata key is always sent.
template <typename T>
nlohmann::json or_null(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Non-finite numbers such as NaN become null as well, since JSON has no form for them.
nlohmann::json number_or_null(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json video_metadata(const LocalVideo& video) {
    auto boundaries = nlohmann::json::array();
    // Each boundary passes the same finite check, so a NaN boundary is sent as null in its place
    // and the list keeps its length.
    for (double seconds : video.shot_boundaries) boundaries.push_back(number_or_null(seconds));
    return {{"codec", or_null(video.codec)},
            // The priced duration, so the job is charged as quoted.
            {"duration_seconds", number_or_null(video.analysis_pricing_duration_seconds)},
            {"file_size_bytes", or_null(video.file_size_bytes)},
            {"filename", video.original_filename},
            {"fps", number_or_null(video.fps)},
            {"height", or_null(video.height)},
            {"shot_boundaries", std::move(boundaries)},
            {"width", or_null(video.width)}};
}

// For example key "job_uuid" and id "a b" give "/analysis/status.php?job_uuid=a+b".
std::string status_path(std::string_view key, const std::string& id) {
    return "/analysis/status.php?" + std::string(key) + "=" + url::form_urlencode(id);
}

}  // namespace

Result<nlohmann::json> create_video_analysis(const App& app, const std::string& video_id) {
    auto token = TRY(require_session_token(app));
    auto video = TRY(find_local_video(app, video_id));
    auto frames = TRY(collect_analysis_frames(app, video));
    // Checked after the frames are read, so a frame failure is reported first.
    if (!video.analysis_request_uuid) return fail("Analysis authorization is missing.");
    if (!video.analysis_pricing_duration_seconds)
        return fail("Analysis price quote is missing. Request a new quote and try again.");

    // Marked before the request so the record shows the job being created while the call blocks.
    TRY(update_local_video(app, video_id, [](LocalVideo& stored) { stored.status = "creating_job"; }));

    nlohmann::json body = {{"app_version", kAppVersion},
                           {"frames", std::move(frames)},
                           {"request_uuid", *video.analysis_request_uuid},
                           {"video_metadata", video_metadata(video)}};
    auto reply = api_request(app, "POST", "/analysis/create.php", token, body);
    body = nullptr;  // the frames' data URLs are no longer needed
    // On a refused or failed request the record keeps the service's text as its error, and that
    // same error is returned.
    if (!reply) {
        TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
            stored.status = "analysis_failed";
            stored.analysis_error = reply.error();
        }));
        return std::move(reply).take_error();
    }
    auto job_uuid = reply_text(*reply, {"job", "job_uuid"});
    if (!job_uuid) return fail("Analysis job UUID missing");
    TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
        stored.analysis_job_uuid = *job_uuid;
        stored.status = "analyzing";
        stored.analysis_error.reset();
    }));
    const nlohmann::json* job = reply_member(*reply, {"job"});
    return nlohmann::json{{"job", *job}, {"ok", true}};
}

Result<LocalVideo> sync_video_analysis(const App& app, const std::string& video_id) {
    auto token = TRY(require_session_token(app));
    auto video = TRY(find_local_video(app, video_id));

    // An empty stored job UUID is treated the same as none.
    std::string job_uuid = video.analysis_job_uuid.value_or("");
    std::optional<std::string> recovered_job_uuid;
    nlohmann::json status;
    if (job_uuid.empty()) {
        // The job creation's reply was lost or carried no id: the service finds the job by the
        // request id, and that reply also serves as the job's status.
        if (!video.analysis_request_uuid) return fail("No analysis request exists for this video.");
        status = TRY(api_request(app, "GET", status_path("request_uuid", *video.analysis_request_uuid), token,
                                 std::nullopt));
        recovered_job_uuid = reply_text(status, {"job", "job_uuid"});
        if (!recovered_job_uuid) return fail("Recovered analysis job UUID missing.");
        job_uuid = *recovered_job_uuid;
    } else {
        status = TRY(api_request(app, "GET", status_path("job_uuid", job_uuid), token, std::nullopt));
    }

    auto job_status = reply_text(status, {"job", "status"});
    // An unknown or missing job status leaves the outcome empty, so the update below only stores a
    // recovered job UUID, if any.
    std::function<void(LocalVideo&)> outcome = [](LocalVideo&) {};
    if (job_status == "queued" || job_status == "processing") {
        outcome = [](LocalVideo& stored) { stored.status = "analyzing"; };
    } else if (job_status == "failed") {
        // A failed job without a string error_message is stored with the generic text.
        std::string message = reply_text(status, {"job", "error_message"}).value_or("Analysis failed.");
        outcome = [message](LocalVideo& stored) {
            stored.status = "analysis_failed";
            stored.analysis_error = message;
        };
    } else if (job_status == "completed") {
        // The result is fetched only for completed jobs; if this call fails, the sync returns
        // before the record is touched.
        auto result = TRY(api_request(app, "GET", "/analysis/result.php?job_uuid=" + url::form_urlencode(job_uuid),
                                      token, std::nullopt));
        const nlohmann::json* tessary = reply_member(result, {"tessary"});
        std::optional<nlohmann::json> stored_tessary;
        // A null or missing tessary leaves stored_tessary empty, which clears any Tessary already
        // on the record.
        if (tessary && !tessary->is_null()) {
            // The reply holds the Tessary one level nearer the top than library.json does: one
            // that reaches the reader's last level here would leave the whole library unreadable.
            if (json::nesting_depth(*tessary) > kMaxLibraryFieldDepth) return fail(kTessaryTooDeepText);
            stored_tessary = *tessary;
        }
        // Taken once here, before the record update, and copied into the lambda so the stored time
        // is when the result arrived.
        std::string analyzed_at = time::now_rfc3339_utc();
        outcome = [stored_tessary, analyzed_at](LocalVideo& stored) {
            stored.tessary = stored_tessary;
            stored.status = "tessary_ready";
            stored.analysis_error.reset();
            stored.analyzed_at = analyzed_at;
        };
    }
    // The recovered job UUID is stored in the same write as the outcome, so later syncs ask by job
    // UUID.
    return update_local_video(app, video_id, [&](LocalVideo& stored) {
        if (recovered_job_uuid) stored.analysis_job_uuid = *recovered_job_uuid;
        outcome(stored);
    });
}

}  // namespace kelvaro
