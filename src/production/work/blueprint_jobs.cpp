#include "production/work/blueprint_jobs.h"

#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> create_blueprint_job(const App& app, const BlueprintJobRequest& request) {
    nlohmann::json body = {
        {"request_uuid", request.request_uuid},
        {"interactive_script_review", true},
        {"source_type", request.source_type},
        {"product_service_id", or_null(request.product_service_id)},
        {"format_id", or_null(request.format_id)},
        {"source", request.source},
    };
    return relay_post(app, "/blueprints/create.php", body);
}

Result<std::string> script_review_request(const App& app, const std::string& job_uuid, const std::string& action,
                                          nlohmann::json payload) {
    // The token comes before the action is looked at: every action needs a sign-in.
    if (action == "get") return relay_get(app, with_encoded("/blueprints/script-review.php?job_uuid=", job_uuid));
    if (action == "list") return relay_get(app, "/blueprints/script-review.php?pending=1");

    // Any other action is posted as it came, so new review actions need no change here; the
    // arguments' job and action win over members of the same name in the payload.
    nlohmann::json body = payload.is_object() ? std::move(payload) : nlohmann::json::object();
    body["job_uuid"] = job_uuid;
    body["action"] = action;
    return relay_post(app, "/blueprints/script-review.php", body);
}

Result<std::string> blueprint_job_status(const App& app, const std::string& job_uuid) {
    return relay_get(app, with_encoded("/blueprints/status.php?job_uuid=", job_uuid));
}

Result<std::string> blueprint_job_result(const App& app, const std::string& job_uuid) {
    return relay_get(app, with_encoded("/blueprints/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
