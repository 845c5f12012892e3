// ComparisonRecord: one saved Tessary comparison (an element of comparison-history.json).
// Readers and writers are pure functions: thread-safe, no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro {

struct ComparisonRecord {
    std::string comparison_id;
    std::string created_at;
    std::vector<std::string> video_ids;
    std::vector<std::string> video_names;
    nlohmann::json result;  // required, may hold null
};

Result<ComparisonRecord> comparison_from_value(const nlohmann::json& value);
Result<ComparisonRecord> comparison_from_text(std::string_view text);
Result<std::vector<ComparisonRecord>> parse_comparison_list(std::string_view text);

std::string comparison_to_compact(const ComparisonRecord& record);
std::string comparisons_to_json(const std::vector<ComparisonRecord>& records);
std::string comparisons_to_pretty(const std::vector<ComparisonRecord>& records);

}  // namespace kelvaro
