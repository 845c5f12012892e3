// LocalBlueprint: one Blueprint kept on this computer (an element of blueprints.json). The
// codec checks the shape only. Readers and writers are pure functions: thread-safe, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro {

struct LocalBlueprint {
    std::string blueprint_id;
    std::string created_at;
    std::string source_type;
    std::vector<std::string> source_video_ids;
    std::vector<std::string> source_video_names;
    std::optional<std::string> comparison_id;
    std::optional<std::uint64_t> product_service_id;
    std::optional<std::string> product_service_mode;
    std::string product_service_name;
    std::optional<std::uint64_t> format_id;
    std::string format_name;
    std::string job_uuid;
    nlohmann::json blueprint;                  // required, may hold null
    std::optional<nlohmann::json> references;  // present never holds null
};

Result<LocalBlueprint> blueprint_from_value(const nlohmann::json& value);
Result<std::vector<LocalBlueprint>> parse_blueprint_list(std::string_view text);

std::string blueprint_to_compact(const LocalBlueprint& blueprint);
std::string blueprints_to_json(const std::vector<LocalBlueprint>& blueprints);
std::string blueprints_to_pretty(const std::vector<LocalBlueprint>& blueprints);

}  // namespace kelvaro
