// Service pass-through: the shape most service commands share (production work, products). Each
// reads its arguments and runs its own checks first, then asks the secret store for the sign-in
// token, calls the service once and answers the reply JSON unchanged (compact). The token's and
// the service call's error texts are the command's error, unchanged.
//
// Blocking (a service call): run from a task, never on the GTK main thread. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

Result<std::string> relay_get(const App& app, const std::string& path);
Result<std::string> relay_post(const App& app, const std::string& path, const nlohmann::json& body);

// `prefix` followed by `value` as an application/x-www-form-urlencoded query value.
std::string with_encoded(std::string_view prefix, std::string_view value);

// An optional argument as a JSON value: the value, or null when absent.
template <typename T>
nlohmann::json or_null(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace kelvaro
