/*
 * Writes one record field by its kind, either as store text through json::Writer or as an
 * nlohmann::json value. The two forms mirror field_read's two roads. An absent optional becomes
 * null, which the readers turn back into absent. Non-finite floats also become null on both roads,
 * so the text and value forms of a record agree.
 */
#include "records/codec/record_write.h"

#include <cmath>

namespace kelvaro::records {

void write_field(json::Writer& writer, const std::string& value) { writer.string(value); }

void write_field(json::Writer& writer, bool value) { writer.boolean(value); }

void write_field(json::Writer& writer, const std::optional<std::string>& value) {
    if (value)
        writer.string(*value);
    else
        writer.null();
}

void write_field(json::Writer& writer, const std::optional<std::uint64_t>& value) {
    if (value)
        writer.unsigned_integer(*value);
    else
        writer.null();
}

void write_field(json::Writer& writer, const std::optional<double>& value) {
    // Writer::floating writes a non-finite number as null, which reads back as absent.
    if (value)
        writer.floating(*value);
    else
        writer.null();
}

void write_field(json::Writer& writer, const std::vector<std::string>& value) {
    writer.begin_array();
    for (const auto& text : value) writer.string(text);
    writer.end_array();
}

void write_field(json::Writer& writer, const std::vector<double>& value) {
    writer.begin_array();
    // Each number goes through Writer::floating, so a non-finite entry is written as null, like an
    // optional float.
    for (double number : value) writer.floating(number);
    writer.end_array();
}

void write_field(json::Writer& writer, const std::vector<nlohmann::json>& value) {
    writer.begin_array();
    for (const auto& item : value) writer.value(item);
    writer.end_array();
}

void write_field(json::Writer& writer, const nlohmann::json& value) { writer.value(value); }

void write_field(json::Writer& writer, const std::optional<nlohmann::json>& value) {
    if (value)
        writer.value(*value);
    else
        writer.null();
}

// The field_value overloads give each kind the same content as write_field, but as a JSON value
// for the argument road.
nlohmann::json field_value(const std::string& value) { return value; }

nlohmann::json field_value(bool value) { return value; }

nlohmann::json field_value(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json field_value(const std::optional<std::uint64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json field_value(const std::optional<double>& value) {
    // As Writer::floating: a non-finite number is null.
    return value && std::isfinite(*value) ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json field_value(const std::vector<std::string>& value) { return value; }

nlohmann::json field_value(const std::vector<double>& value) {
    nlohmann::json list = nlohmann::json::array();
    // Matches the store form: {1.0, NaN} gives [1.0, null].
    for (double number : value) list.push_back(std::isfinite(number) ? nlohmann::json(number) : nlohmann::json(nullptr));
    return list;
}

nlohmann::json field_value(const std::vector<nlohmann::json>& value) { return nlohmann::json(value); }

nlohmann::json field_value(const nlohmann::json& value) { return value; }

nlohmann::json field_value(const std::optional<nlohmann::json>& value) {
    // An absent free-form value becomes null, the same as one holding null, so both read back as
    // absent.
    return value ? *value : nlohmann::json(nullptr);
}

}  // namespace kelvaro::records
