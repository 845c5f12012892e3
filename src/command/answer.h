// Answers of commands as compact JSON text: null for success without a value, a JSON string
// for a text, the value's compact form otherwise. Thread-safe, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json/write.h"

namespace kelvaro {

inline std::string answer_null() { return "null"; }

// The plain success answer {"ok":true}.
inline std::string answer_ok() { return R"({"ok":true})"; }

inline std::string answer_text(std::string_view text) {
    std::string out;
    json::append_string(out, text);
    return out;
}

inline std::string answer_optional_text(const std::optional<std::string>& text) {
    return text ? answer_text(*text) : answer_null();
}

inline std::string answer_json(const nlohmann::json& value) { return json::to_compact(value); }

}  // namespace kelvaro
