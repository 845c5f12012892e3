// LocalProductionGuide: one Production Guide kept on this computer (an element of
// production-guides.json): fifteen named fields, then every further top-level key with its value,
// written after the named fields in ascending byte order of the key. The record has no array form.
// Readers and writers are pure functions: thread-safe, no state.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro {

struct LocalProductionGuide {
    std::string production_guide_id;
    std::string blueprint_id;
    std::string blueprint_title;
    std::optional<std::string> name;
    std::string product_service_name;
    std::optional<std::string> product_service_url;
    std::string guide_type;
    std::optional<std::string> platform_key;
    std::optional<std::string> platform_name;
    std::optional<nlohmann::json> visual_preferences;  // present never holds null
    std::optional<nlohmann::json> references;          // present never holds null
    std::optional<std::uint64_t> version_number;
    std::string created_at;
    std::string job_uuid;
    nlohmann::json guide;  // required, may hold null
    // Further top-level keys (scene_workspace, _blueprint_record, ...). Never one of the fifteen
    // names above: such a key would be written twice and the record would not read back.
    std::map<std::string, nlohmann::json, std::less<>> extra_fields;
};

// The argument road and the service's guide list (a value already parsed).
Result<LocalProductionGuide> production_guide_from_value(const nlohmann::json& value);
Result<std::vector<LocalProductionGuide>> parse_production_guide_list(std::string_view text);

std::string production_guide_to_compact(const LocalProductionGuide& guide);
std::string production_guides_to_json(const std::vector<LocalProductionGuide>& guides);
std::string production_guides_to_pretty(const std::vector<LocalProductionGuide>& guides);

}  // namespace kelvaro
