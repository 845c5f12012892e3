/*
 * Relays Production Guide jobs to the service: one POST creates a job from a GuideJobRequest, then
 * GETs keyed by job_uuid poll its status and fetch its result.
 */
#include "production/work/guide_jobs.h"

#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> create_production_guide_job(const App& app, const GuideJobRequest& request) {
    // The Blueprint JSON is sent inside the body as given.
    nlohmann::json body = {
        {"request_uuid", request.request_uuid},
        {"blueprint_id", request.blueprint_id},
        {"blueprint_job_uuid", request.blueprint_job_uuid},
        {"guide_type", request.guide_type},
        {"platform_key", or_null(request.platform_key)},
        {"blueprint", request.blueprint},
    };
    return relay_post(app, "/production-guides/create.php", body);
}

Result<std::string> production_guide_job_status(const App& app, const std::string& job_uuid) {
    // The id goes through with_encoded, not plain concatenation.
    return relay_get(app, with_encoded("/production-guides/status.php?job_uuid=", job_uuid));
}

Result<std::string> production_guide_job_result(const App& app, const std::string& job_uuid) {
    return relay_get(app, with_encoded("/production-guides/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
