// Reading members of the service's replies by path (a JSON pointer of plain member names): a
// member that is missing or of another JSON type counts as absent. Thread-safe, no state.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro {

// The value at the path ("/job/job_uuid" is {"job", "job_uuid"}), or nullptr.
const nlohmann::json* reply_member(const nlohmann::json& reply, std::initializer_list<std::string_view> path);

// The value at the path when it is a JSON string.
std::optional<std::string> reply_text(const nlohmann::json& reply, std::initializer_list<std::string_view> path);

}  // namespace kelvaro
