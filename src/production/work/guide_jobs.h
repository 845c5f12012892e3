// Production Guide jobs live on the service; these only relay them. The guide type and platform
// are checked when the job is authorized, so they go out here as they came.
// Each answers the service's reply as compact JSON text. Blocking (a service call): run from a task.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

struct GuideJobRequest {
    std::string request_uuid;
    std::string blueprint_id;
    std::string blueprint_job_uuid;
    std::string guide_type;
    std::optional<std::string> platform_key;
    nlohmann::json blueprint;
};

Result<std::string> create_production_guide_job(const App& app, const GuideJobRequest& request);
Result<std::string> production_guide_job_status(const App& app, const std::string& job_uuid);
Result<std::string> production_guide_job_result(const App& app, const std::string& job_uuid);

}  // namespace kelvaro::production_work
