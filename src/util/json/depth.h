// How deeply a value nests: the levels of arrays and objects from its root (0 for a scalar, 1 for
// [] or {} or a container of scalars), counted the way the strict reader counts them in a text.
// Iterative, so any depth is safe to measure. Pure, thread-safe.
#pragma once

#include <nlohmann/json.hpp>

namespace kelvaro::json {

int nesting_depth(const nlohmann::json& value);

}  // namespace kelvaro::json
