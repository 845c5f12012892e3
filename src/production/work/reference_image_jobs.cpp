/*
 * Thin relays to the service's reference-image endpoints: a library page by offset, job creation
 * from a request struct serialised into a JSON body, and status and result lookups by job id.
 * Nothing is checked or kept here; each call answers whatever relay_get or relay_post returns.
 */
#include "production/work/reference_image_jobs.h"

#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> account_reference_images(const App& app, std::uint32_t offset) {
    return relay_get(app, "/reference-images/library.php?offset=" + std::to_string(offset));
}

Result<std::string> create_reference_image_job(const App& app, const ReferenceImageJobRequest& request) {
    // A missing asset_uuids list goes out as an empty array, whereas the other optional fields are
    // passed through or_null.
    nlohmann::json body = {
        {"request_uuid", request.request_uuid},
        {"blueprint_job_uuid", request.blueprint_job_uuid},
        {"reference_type", request.reference_type},
        {"scene_number", or_null(request.scene_number)},
        {"prompt", request.prompt},
        {"reference_job_uuids", nlohmann::json(request.reference_job_uuids)},
        {"avatar_candidate_number", or_null(request.avatar_candidate_number)},
        {"source_frame_data_url", or_null(request.source_frame_data_url)},
        {"asset_uuids", request.asset_uuids ? nlohmann::json(*request.asset_uuids) : nlohmann::json::array()},
    };
    return relay_post(app, "/reference-images/create.php", body);
}

Result<std::string> reference_image_job_status(const App& app, const std::string& job_uuid) {
    // The job id joins the query through with_encoded rather than being appended as it stands, the
    // same as in the result lookup below.
    return relay_get(app, with_encoded("/reference-images/status.php?job_uuid=", job_uuid));
}

Result<std::string> reference_image_job_result(const App& app, const std::string& job_uuid) {
    return relay_get(app, with_encoded("/reference-images/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
