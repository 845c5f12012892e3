/*
 * Names a JSON value by a switch on its type: numbers keep their exact value, text is quoted with
 * quote and backslash escaped, and containers give only their kind.
 */
#include "util/json/describe.h"

#include "util/json/number_text.h"

namespace kelvaro::json {

std::string describe(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    // A discarded value is named like null.
    case Type::discarded:
        return "null";
    case Type::boolean:
        return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case Type::string: {
        std::string out = "string \"";
        // Only '"' and '\\' get a backslash, so a"b reads as string "a\"b"; control characters
        // pass through as they are.
        for (char c : value.get_ref<const std::string&>()) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    case Type::array:
    // Binary values are named like arrays.
    case Type::binary:
        return "sequence";
    case Type::object:
        return "map";
    }
    return "null";
}

}  // namespace kelvaro::json
