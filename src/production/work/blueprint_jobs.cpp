// Blueprint jobs live on the service; these commands only relay them. Every job asks for the
// interactive script review, so the page can stop a job at "awaiting_script" and edit its script.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "production/work/handlers.h"
#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> create_blueprint_job(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    std::string source_type = TRY(args.text("sourceType"));
    std::optional<std::uint64_t> product_service_id = TRY(args.optional_u64("productServiceId"));
    std::optional<std::uint64_t> format_id = TRY(args.optional_u64("formatId"));
    nlohmann::json source = TRY(args.json("source"));

    nlohmann::json body = {
        {"request_uuid", request_uuid},
        {"interactive_script_review", true},
        {"source_type", source_type},
        {"product_service_id", or_null(product_service_id)},
        {"format_id", or_null(format_id)},
        {"source", std::move(source)},
    };
    return relay_post(app, "/blueprints/create.php", body);
}

Result<std::string> script_review_request(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    std::string action = TRY(args.text("action"));
    nlohmann::json payload = TRY(args.json("payload"));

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

Result<std::string> blueprint_job_status(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/blueprints/status.php?job_uuid=", job_uuid));
}

Result<std::string> blueprint_job_result(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/blueprints/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
