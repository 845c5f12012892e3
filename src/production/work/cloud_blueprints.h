// The account's Blueprints kept on the service and the video formats a new Blueprint may follow.
// The page uploads local Blueprints and takes over the service's; nothing local is touched here.
// Each answers the service's reply as compact JSON text. Blocking (a service call): run from a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

Result<std::string> desktop_cloud_blueprints(const App& app);
Result<std::string> desktop_formats(const App& app);

struct CloudBlueprint {
    std::string blueprint_uuid;
    std::string name;
    nlohmann::json blueprint;
    std::optional<std::string> tessary_uuid;
    std::optional<std::int64_t> product_service_id;
};

Result<std::string> sync_cloud_blueprint(const App& app, const CloudBlueprint& cloud);

}  // namespace kelvaro::production_work
