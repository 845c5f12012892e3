// How a refusal names the value it found: "null", "boolean `true`", "integer `5`",
// "floating point `3.0`", "string \"text\"", "sequence", "map". Thread-safe, no state.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kelvaro::json {

std::string describe(const nlohmann::json& value);

}  // namespace kelvaro::json
