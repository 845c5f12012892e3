// Reading members of JSON values whose shape nobody has checked: stored records read as values,
// the service's replies, the page's free-form arguments. A value that is not an object has no
// members, and a member of another kind than the one asked for counts as missing, so no read
// here throws. The required_* forms fail with the caller's exact text. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::json {

// The member under `key`, or null when `value` is not an object or has no such member.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

// The member when it is of `type`; null otherwise.
const nlohmann::json* member_of_type(const nlohmann::json& value, std::string_view key, nlohmann::json::value_t type);
const nlohmann::json* object_member(const nlohmann::json& value, std::string_view key);
const nlohmann::json* array_member(const nlohmann::json& value, std::string_view key);

// A text member's text, or null.
const std::string* text_member(const nlohmann::json& value, std::string_view key);
// A text member's text, or `fallback`.
std::string text_or(const nlohmann::json& value, std::string_view key, std::string_view fallback);

// A number member (integer or float) as a double, or none.
std::optional<double> number_member(const nlohmann::json& value, std::string_view key);

// A copy of the member as it stands; the JSON null when it is missing.
nlohmann::json member_or_null(const nlohmann::json& value, std::string_view key);

// Whether the member is there and equals `expected` (JSON equality: 1 equals 1.0, never true).
bool member_is(const nlohmann::json& value, std::string_view key, const nlohmann::json& expected);

// A text member's text, or `failure` as the error.
Result<std::string> required_text(const nlohmann::json& value, std::string_view key, std::string_view failure);

}  // namespace kelvaro::json
