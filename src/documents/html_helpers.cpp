/*
 * Turns free-form JSON values into escaped HTML fragments and display text for the generated
 * documents. render_json_html recurses through arrays and objects, render_info_items walks a fixed
 * label table, and member is the null-returning lookup that render_info_items uses.
 */
#include "documents/html_helpers.h"

#include "util/json/write.h"
#include "util/text/white_space.h"

namespace kelvaro::documents {

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is handled once, so an existing entity is escaped again: "&lt;" becomes
    // "&amp;lt;".
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string json_value_text(const nlohmann::json* value) {
    if (!value) return "";
    switch (value->type()) {
    // Numbers print as compact JSON (2.5 as "2.5"); a string of only spaces becomes "", so
    // render_info_items treats it as absent.
    case nlohmann::json::value_t::boolean: return value->get<bool>() ? "Yes" : "No";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return json::to_compact(*value);
    case nlohmann::json::value_t::string: return std::string(trim_white_space(value->get_ref<const std::string&>()));
    default: return "";
    }
}

std::string render_json_html(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    // Scalars other than strings are escaped but not wrapped, so inside a list item a number sits
    // bare while a string gets its value div.
    case nlohmann::json::value_t::number_float: return escape_html(json::to_compact(value));
    case nlohmann::json::value_t::string:
        return "<div class=\"value\">" + escape_html(value.get_ref<const std::string&>()) + "</div>";
    case nlohmann::json::value_t::array: {
        std::string out = "<ul>";
        for (const auto& element : value) out += "<li>" + render_json_html(element) + "</li>";
        return out + "</ul>";
    }
    case nlohmann::json::value_t::object: {
        std::string out;
        for (const auto& [key, entry] : value.items()) {
            if (entry.is_null() || (entry.is_string() && entry.get_ref<const std::string&>().empty())) continue;
            // Underscores become spaces in the label, so "scene_number" shows as "scene number: ".
            // Empty arrays and objects are not skipped.
            std::string label = key;
            for (char& c : label)
                if (c == '_') c = ' ';
            out += "<div class=\"field\"><strong>" + escape_html(label) + ": </strong>" + render_json_html(entry) + "</div>";
        }
        return out;
    }
    default: return "";
    }
}

std::string render_info_items(const nlohmann::json* object, std::span<const LabelledKey> table) {
    if (!object || !object->is_object()) return "";
    std::string out;
    for (const auto& row : table) {
        // Escaping happens here because json_value_text returns raw text.
        std::string text = json_value_text(member(*object, row.key));
        if (text.empty()) continue;
        out += "<div class=\"info-item\"><div class=\"info-label\">" + escape_html(row.label) +
               "</div><div class=\"info-value\">" + escape_html(text) + "</div></div>";
    }
    return out;
}

const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

}  // namespace kelvaro::documents
