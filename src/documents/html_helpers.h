// The text helpers of the HTML documents (Production Guide, Blueprint): every text taken from the
// free-form JSON the page passes in goes through escape_html before it reaches a document; the
// documents' own fixed markup does not. Pure functions, thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::documents {

// One row of a fixed label table: the label shown and the key read.
struct LabelledKey {
    std::string_view label;
    std::string_view key;
};

// "&" first, then "<", ">", '"' and "'": safe as element text and inside a double-quoted attribute.
std::string escape_html(std::string_view text);

// Display text of a scalar, not escaped: "" for absent, null, arrays and objects; "Yes"/"No";
// a number's JSON text; a string trimmed of White_Space.
std::string json_value_text(const nlohmann::json* value);

// Any value as nested HTML: strings in value divs, arrays as lists, objects as field rows in
// ascending key order (null and "" members left out).
std::string render_json_html(const nlohmann::json& value);

// One info item per table row whose value shows as non-empty text; "" when `object` is not an
// object.
std::string render_info_items(const nlohmann::json* object, std::span<const LabelledKey> table);

// The value under `key` when `value` is an object that has it; null otherwise.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key);

}  // namespace kelvaro::documents
