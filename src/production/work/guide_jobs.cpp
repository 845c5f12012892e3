// Production Guide jobs live on the service; these commands only relay them. The guide type and
// platform are checked when the job is authorized, so they go out here as they came.
#include <optional>

#include <nlohmann/json.hpp>

#include "production/work/handlers.h"
#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> create_production_guide_job(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    std::string blueprint_id = TRY(args.text("blueprintId"));
    std::string blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    std::string guide_type = TRY(args.text("guideType"));
    std::optional<std::string> platform_key = TRY(args.optional_text("platformKey"));
    nlohmann::json blueprint = TRY(args.json("blueprint"));

    nlohmann::json body = {
        {"request_uuid", request_uuid},
        {"blueprint_id", blueprint_id},
        {"blueprint_job_uuid", blueprint_job_uuid},
        {"guide_type", guide_type},
        {"platform_key", or_null(platform_key)},
        {"blueprint", std::move(blueprint)},
    };
    return relay_post(app, "/production-guides/create.php", body);
}

Result<std::string> production_guide_job_status(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/production-guides/status.php?job_uuid=", job_uuid));
}

Result<std::string> production_guide_job_result(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/production-guides/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
