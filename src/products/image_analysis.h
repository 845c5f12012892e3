// The product image analysis runs on the service; these relay the page's requests and answer
// the service's reply as compact JSON text. Text values go out exactly as they came, numbers as
// JSON integers. Blocking (a service call): run from a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::products {

Result<std::string> product_image_analysis_quote(const App& app, const std::string& blueprint_job_uuid);

struct ImageAnalysisOrder {
    std::string blueprint_job_uuid;
    std::string request_uuid;
    std::string inventory_fingerprint;
    std::uint64_t pricing_version = 0;
    std::uint32_t new_image_count = 0;
};

Result<std::string> product_image_analysis_create(const App& app, const ImageAnalysisOrder& order);
Result<std::string> product_image_analysis_status(const App& app, const std::string& job_uuid);
Result<std::string> product_image_recommendations_current(const App& app, const std::string& blueprint_job_uuid);

// The request is chosen by which arguments are present: a category to save (asset_type), one
// image's analysis to read (asset_uuid alone), or the pricing (neither).
Result<std::string> product_upload_analysis(const App& app, const std::optional<std::string>& asset_uuid,
                                            const std::optional<std::string>& asset_type);

}  // namespace kelvaro::products
