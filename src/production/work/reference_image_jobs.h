// AI reference-image jobs live on the service; these only relay them. What a job may ask for
// (its type, its candidate number) is checked when it is authorized, not here.
// Each answers the service's reply as compact JSON text. Blocking (a service call): run from a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

// One page of the account's library of reference images, from `offset`.
Result<std::string> account_reference_images(const App& app, std::uint32_t offset);

struct ReferenceImageJobRequest {
    std::string request_uuid;
    std::string blueprint_job_uuid;
    std::string reference_type;
    std::optional<std::uint64_t> scene_number;
    std::string prompt;
    std::vector<nlohmann::json> reference_job_uuids;
    std::optional<std::uint8_t> avatar_candidate_number;
    std::optional<std::string> source_frame_data_url;
    std::optional<std::vector<std::string>> asset_uuids;  // none: an empty list
};

Result<std::string> create_reference_image_job(const App& app, const ReferenceImageJobRequest& request);
Result<std::string> reference_image_job_status(const App& app, const std::string& job_uuid);
Result<std::string> reference_image_job_result(const App& app, const std::string& job_uuid);

}  // namespace kelvaro::production_work
