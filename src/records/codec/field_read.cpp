/*
 * Decodes one field value by the C++ type of its destination, either from store text through
 * json::Reader or from an already parsed nlohmann::json value. Each kind first checks the next
 * character or the value's type. It reports a mismatch as "invalid type: X, expected Y", so both
 * roads give the same wording, and reader failures also carry the reader's position. Null clears
 * the optional kinds and is kept by the free-form kind. The text, boolean and list kinds refuse
 * it.
 */
#include "records/codec/field_read.h"

#include "util/json/describe.h"
#include "util/json/number_text.h"

namespace kelvaro::records {

namespace {

using Type = nlohmann::json::value_t;

// Only '-' or a digit can start a JSON number, so any other first character is a type mismatch
// named before the number reader runs.
bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// Wording for a negative integer given to u64: -3 gives "invalid value: integer `-3`, expected
// u64".
std::string negative_for_u64(std::int64_t n) {
    return "invalid value: integer `" + std::to_string(n) + "`, expected u64";
}

Result<double> read_f64(json::Reader& reader) {
    char c = TRY(reader.peek());
    if (!starts_number(c)) return invalid_type_here(reader, "f64");
    json::Number n = TRY(reader.number());
    return n.as_double();
}

Result<std::string> read_text(json::Reader& reader) {
    char c = TRY(reader.peek());
    if (c != '"') return invalid_type_here(reader, "a string");
    return reader.string();
}

Result<double> take_f64(const nlohmann::json& value) {
    switch (value.type()) {
    // Integers widen to double, so a u64 above 2^53 may lose its lowest digits.
    case Type::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
    case Type::number_integer: return static_cast<double>(value.get<std::int64_t>());
    case Type::number_float: return value.get<double>();
    default: return fail(invalid_type(json::describe(value), "f64"));
    }
}

Result<std::string> take_text(const nlohmann::json& value) {
    if (!value.is_string()) return fail(invalid_type(json::describe(value), "a string"));
    return value.get<std::string>();
}

// Both list kinds refuse null and every other non-array value the same way.
template <typename T, typename Element>
Result<void> read_list(json::Reader& reader, std::vector<T>& out, Element element) {
    char c = TRY(reader.peek());
    if (c != '[') return invalid_type_here(reader, "a sequence");
    TRY(reader.begin_array());
    out.clear();
    while (TRY(reader.next_element())) out.push_back(TRY(element(reader)));
    return {};
}

template <typename T, typename Element>
Result<void> take_list(const nlohmann::json& value, std::vector<T>& out, Element element) {
    if (!value.is_array()) return fail(invalid_type(json::describe(value), "a sequence"));
    std::vector<T> items;
    // Elements build in a local list, and out is replaced only when every element succeeds.
    items.reserve(value.size());
    for (const auto& item : value) items.push_back(TRY(element(item)));
    out = std::move(items);
    return {};
}

}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
    std::string text = "invalid type: ";
    text += found;
    text += ", expected ";
    text += expected;
    return text;
}

Error invalid_type_here(json::Reader& reader, std::string_view expected) {
    auto found = reader.describe_next();
    // If naming the next value runs into malformed text, that syntax error is returned instead of
    // a type error.
    if (!found) return std::move(found).take_error();  // a syntax error comes first
    // A container is named without being read; point at its opening bracket.
    bool container = *found == "sequence" || *found == "map";
    return reader.error(invalid_type(*found, expected), container);
}

// ---- store text ----

Result<void> read_field(json::Reader& reader, std::string& out) {
    out = TRY(read_text(reader));
    return {};
}

Result<void> read_field(json::Reader& reader, bool& out) {
    char c = TRY(reader.peek());
    // Null starts with 'n', so it is refused here like any other non-boolean.
    if (c != 't' && c != 'f') return invalid_type_here(reader, "a boolean");
    out = TRY(reader.boolean());
    return {};
}

Result<void> read_field(json::Reader& reader, std::optional<std::string>& out) {
    char c = TRY(reader.peek());
    if (c == 'n') {
        TRY(reader.null());
        out.reset();
        return {};
    }
    out = TRY(read_text(reader));
    return {};
}

Result<void> read_field(json::Reader& reader, std::optional<std::uint64_t>& out) {
    char c = TRY(reader.peek());
    if (c == 'n') {
        TRY(reader.null());
        out.reset();
        return {};
    }
    // A string or a container is named and refused here; null was handled just above.
    if (!starts_number(c)) return invalid_type_here(reader, "u64");
    json::Number n = TRY(reader.number());
    switch (n.kind) {
    case json::Number::Kind::unsigned_integer: out = n.unsigned_value; return {};
    case json::Number::Kind::negative_integer:
        return reader.error(negative_for_u64(n.negative_value));
    // A number written as a float is refused for u64, even a whole one, with the text float_text
    // gives for it.
    case json::Number::Kind::floating:
        return reader.error(invalid_type("floating point `" + json::float_text(n.float_value) + "`", "u64"));
    }
    return {};
}

Result<void> read_field(json::Reader& reader, std::optional<double>& out) {
    char c = TRY(reader.peek());
    if (c == 'n') {
        TRY(reader.null());
        out.reset();
        return {};
    }
    out = TRY(read_f64(reader));
    return {};
}

Result<void> read_field(json::Reader& reader, std::vector<std::string>& out) {
    return read_list(reader, out, read_text);
}

Result<void> read_field(json::Reader& reader, std::vector<double>& out) {
    return read_list(reader, out, read_f64);
}

Result<void> read_field(json::Reader& reader, std::vector<nlohmann::json>& out) {
    return read_list(reader, out, [](json::Reader& r) { return r.value(); });
}

// Any JSON value is accepted, null included, so this kind holds whatever the store wrote.
Result<void> read_field(json::Reader& reader, nlohmann::json& out) { return reader.value_into(out); }

Result<void> read_field(json::Reader& reader, std::optional<nlohmann::json>& out) {
    nlohmann::json value;
    TRY(reader.value_into(value));
    // Null becomes absent, so an explicit null and a missing key read alike.
    if (value.is_null())
        out.reset();
    else
        out = std::move(value);
    return {};
}

// ---- JSON value ----

Result<void> take_field(const nlohmann::json& value, std::string& out) {
    out = TRY(take_text(value));
    return {};
}

Result<void> take_field(const nlohmann::json& value, bool& out) {
    if (!value.is_boolean()) return fail(invalid_type(json::describe(value), "a boolean"));
    out = value.get<bool>();
    return {};
}

Result<void> take_field(const nlohmann::json& value, std::optional<std::string>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    out = TRY(take_text(value));
    return {};
}

Result<void> take_field(const nlohmann::json& value, std::optional<std::uint64_t>& out) {
    switch (value.type()) {
    case Type::null: out.reset(); return {};
    case Type::number_unsigned: out = value.get<std::uint64_t>(); return {};
    // Parsed JSON keeps non-negative integers as number_unsigned, so a parsed negative integer
    // lands here and gets the same wording as on the store road.
    case Type::number_integer: return fail(negative_for_u64(value.get<std::int64_t>()));
    // Floats, whole ones like 3.0 included, strings, booleans and containers all end here.
    default: return fail(invalid_type(json::describe(value), "u64"));
    }
}

Result<void> take_field(const nlohmann::json& value, std::optional<double>& out) {
    if (value.is_null()) {
        out.reset();
        return {};
    }
    out = TRY(take_f64(value));
    return {};
}

Result<void> take_field(const nlohmann::json& value, std::vector<std::string>& out) {
    return take_list(value, out, take_text);
}

Result<void> take_field(const nlohmann::json& value, std::vector<double>& out) {
    return take_list(value, out, take_f64);
}

Result<void> take_field(const nlohmann::json& value, std::vector<nlohmann::json>& out) {
    return take_list(value, out, [](const nlohmann::json& item) -> Result<nlohmann::json> { return item; });
}

Result<void> take_field(const nlohmann::json& value, nlohmann::json& out) {
    // Copied whole, null included, matching the store road's value_into.
    out = value;
    return {};
}

Result<void> take_field(const nlohmann::json& value, std::optional<nlohmann::json>& out) {
    if (value.is_null())
        out.reset();
    else
        out = value;
    return {};
}

}  // namespace kelvaro::records
