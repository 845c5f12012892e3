/*
 * Implements the Args readers. Each reader looks its key up with find, turns an absent key into
 * missing() and a value of the wrong type or out of range into invalid(), and otherwise returns
 * the converted value. The unsigned readers share unsigned_value, which accepts both of nlohmann's
 * integer storages and applies the type's upper bound. The optional_ readers treat an absent key
 * and null alike as none, then apply the plain reader's rules. stored_json also refuses any key
 * listed in the DeepArgs table the Args was built with.
 */
#include "command/args.h"

#include <limits>

#include "util/json/describe.h"

namespace kelvaro {

namespace {

using Type = nlohmann::json::value_t;

// Reads an unsigned integer of at most `max`, written without fraction or exponent.
Result<std::uint64_t> unsigned_value(const nlohmann::json& value, std::uint64_t max, std::string_view name) {
    // For example, 300 read as u8 is refused as "invalid value: integer `300`, expected u8", while
    // 255 passes.
    if (value.type() == Type::number_unsigned) {
        auto number = value.get<std::uint64_t>();
        if (number > max) return fail("invalid value: integer `" + std::to_string(number) + "`, expected " + std::string(name));
        return number;
    }
    if (value.type() == Type::number_integer) {
        // Parsed text holds non-negative integers as unsigned; values built in code may not.
        auto number = value.get<std::int64_t>();
        // The sign test must come first: for u64, casting -1 alone would give exactly the maximum
        // and pass the bound.
        if (number >= 0 && static_cast<std::uint64_t>(number) <= max) return static_cast<std::uint64_t>(number);
        return fail("invalid value: integer `" + std::to_string(number) + "`, expected " + std::string(name));
    }
    // Floats, strings, null and every other kind get the type message, so 1.5 is refused even
    // though it is a number.
    return fail(expected_reason(value, name));
}

}  // namespace

// The found value is described by json::describe, and the expected kind is named after it.
std::string expected_reason(const nlohmann::json& found, std::string_view expected) {
    return "invalid type: " + json::describe(found) + ", expected " + std::string(expected);
}

const nlohmann::json* Args::find(std::string_view key) const {
    // A payload that is an array or a scalar has no keys, so every required reader reports its key
    // as missing.
    if (!payload_.is_object()) return nullptr;
    auto it = payload_.find(key);
    return it == payload_.end() ? nullptr : &*it;
}

Error Args::missing(std::string_view key) const {
    return fail("command " + std::string(command_) + " missing required key " + std::string(key));
}

Error Args::invalid(std::string_view key, std::string_view reason) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + std::string(reason));
}

Result<std::string> Args::text(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // There is no conversion here: a number or null is refused, not turned into text.
    if (!value->is_string()) return invalid(key, expected_reason(*value, "a string"));
    return value->get<std::string>();
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) const {
    const auto* value = find(key);
    // Null counts as absent here, while text() refuses null as the wrong type.
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return invalid(key, expected_reason(*value, "a string"));
    return std::optional<std::string>(value->get<std::string>());
}

Result<bool> Args::boolean(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_boolean()) return invalid(key, expected_reason(*value, "a boolean"));
    return value->get<bool>();
}

Result<std::optional<bool>> Args::optional_boolean(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<bool>();
    if (!value->is_boolean()) return invalid(key, expected_reason(*value, "a boolean"));
    return std::optional<bool>(value->get<bool>());
}

Result<std::uint8_t> Args::u8(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // The bound comes from numeric_limits, so 255 is the largest value accepted, and the narrowing
    // cast below cannot wrap.
    auto number = unsigned_value(*value, std::numeric_limits<std::uint8_t>::max(), "u8");
    if (!number) return invalid(key, number.error());
    return static_cast<std::uint8_t>(*number);
}

Result<std::optional<std::uint8_t>> Args::optional_u8(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::uint8_t>();
    // TRY passes on u8's refusal unchanged; the key is looked up a second time inside u8.
    return std::optional<std::uint8_t>(TRY(u8(key)));
}

Result<std::uint32_t> Args::u32(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    auto number = unsigned_value(*value, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return invalid(key, number.error());
    return static_cast<std::uint32_t>(*number);
}

Result<std::uint64_t> Args::u64(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // With max equal to the u64 limit, only the type and sign tests can refuse a value.
    auto number = unsigned_value(*value, std::numeric_limits<std::uint64_t>::max(), "u64");
    if (!number) return invalid(key, number.error());
    return *number;
}

Result<std::optional<std::uint64_t>> Args::optional_u64(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::uint64_t>();
    auto number = unsigned_value(*value, std::numeric_limits<std::uint64_t>::max(), "u64");
    if (!number) return invalid(key, number.error());
    return std::optional<std::uint64_t>(*number);
}

Result<std::optional<std::uint32_t>> Args::optional_u32(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::uint32_t>();
    auto number = unsigned_value(*value, std::numeric_limits<std::uint32_t>::max(), "u32");
    if (!number) return invalid(key, number.error());
    // Same rules as u32; the cast is safe because the bound was already applied.
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*number));
}

Result<std::int64_t> Args::i64(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // Signed storage fits i64 as it is. Unsigned storage above 9223372036854775807 is refused
    // rather than cast to a negative number.
    if (value->type() == Type::number_integer) return value->get<std::int64_t>();
    if (value->type() == Type::number_unsigned) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return invalid(key, "invalid value: integer `" + std::to_string(number) + "`, expected i64");
        return static_cast<std::int64_t>(number);
    }
    return invalid(key, expected_reason(*value, "i64"));
}

Result<std::optional<std::int64_t>> Args::optional_i64(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(TRY(i64(key)));
}

Result<double> Args::f64(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // Any number kind is accepted, and integers are converted to the nearest double.
    if (!value->is_number()) return invalid(key, expected_reason(*value, "f64"));
    return value->get<double>();
}

Result<nlohmann::json> Args::json(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // The value is returned as a copy, so the answer does not borrow from the payload.
    return *value;
}

Result<nlohmann::json> Args::stored_json(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // A key listed in the deep table is refused with the reader's recorded message even though its
    // value was parsed; json() on the same key still answers it.
    if (deep_)
        for (const auto& [deep_key, refusal] : *deep_)
            if (deep_key == key) return invalid(key, refusal);
    return *value;
}

Result<std::optional<nlohmann::json>> Args::optional_json(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<nlohmann::json>();
    return std::optional<nlohmann::json>(*value);
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    // Both a non-array and the first non-string element are refused; a partial list is never
    // returned.
    if (!value->is_array()) return invalid(key, expected_reason(*value, "a sequence"));
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string()) return invalid(key, expected_reason(element, "a string"));
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

Result<std::optional<std::vector<std::string>>> Args::optional_text_list(std::string_view key) const {
    const auto* value = find(key);
    if (!value || value->is_null()) return std::optional<std::vector<std::string>>();
    auto texts = text_list(key);
    // take_error moves text_list's error over into the optional result type.
    if (!texts) return std::move(texts).take_error();
    return std::optional<std::vector<std::string>>(std::move(texts).value());
}

Result<std::vector<nlohmann::json>> Args::json_list(std::string_view key) const {
    const auto* value = find(key);
    if (!value) return missing(key);
    if (!value->is_array()) return invalid(key, expected_reason(*value, "a sequence"));
    // The elements are copied, so the list does not borrow from the payload.
    return std::vector<nlohmann::json>(value->begin(), value->end());
}

}  // namespace kelvaro
