// Blueprint jobs live on the service; these only relay them. Every job asks for the interactive
// script review, so the page can stop a job at "awaiting_script" and edit its script.
// Each answers the service's reply as compact JSON text. Blocking (a service call): run from a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

struct BlueprintJobRequest {
    std::string request_uuid;
    std::string source_type;
    std::optional<std::uint64_t> product_service_id;
    std::optional<std::uint64_t> format_id;
    nlohmann::json source;
};

Result<std::string> create_blueprint_job(const App& app, const BlueprintJobRequest& request);

// "get" and "list" read; any other action is posted with the payload's members.
Result<std::string> script_review_request(const App& app, const std::string& job_uuid, const std::string& action,
                                          nlohmann::json payload);

Result<std::string> blueprint_job_status(const App& app, const std::string& job_uuid);
Result<std::string> blueprint_job_result(const App& app, const std::string& job_uuid);

}  // namespace kelvaro::production_work
