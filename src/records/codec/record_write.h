// Writing whole records by their shape (field.h), on two roads:
//   write_record / record_text / record_list_text: JSON text, one object whose keys are the named
//     fields in declaration order, then the further keys of records that keep them, in ascending
//     byte order; compact and pretty differ only in white space;
//   record_value: a JSON value (whose objects keep their keys in ascending byte order), for
//     records that travel on as values.
// Every field is written (absent as null, an empty list as []) unless the field is left out when
// absent. Writing cannot fail. Thread-safe, no state.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "records/codec/field.h"
#include "util/json/write.h"

namespace kelvaro::records {

void write_field(json::Writer& writer, const std::string& value);
void write_field(json::Writer& writer, bool value);
void write_field(json::Writer& writer, const std::optional<std::string>& value);
void write_field(json::Writer& writer, const std::optional<std::uint64_t>& value);
void write_field(json::Writer& writer, const std::optional<double>& value);
void write_field(json::Writer& writer, const std::vector<std::string>& value);
void write_field(json::Writer& writer, const std::vector<double>& value);
void write_field(json::Writer& writer, const std::vector<nlohmann::json>& value);
void write_field(json::Writer& writer, const nlohmann::json& value);
void write_field(json::Writer& writer, const std::optional<nlohmann::json>& value);

// A field's value as a JSON value: the same value the text road writes.
nlohmann::json field_value(const std::string& value);
nlohmann::json field_value(bool value);
nlohmann::json field_value(const std::optional<std::string>& value);
nlohmann::json field_value(const std::optional<std::uint64_t>& value);
nlohmann::json field_value(const std::optional<double>& value);
nlohmann::json field_value(const std::vector<std::string>& value);
nlohmann::json field_value(const std::vector<double>& value);
nlohmann::json field_value(const std::vector<nlohmann::json>& value);
nlohmann::json field_value(const nlohmann::json& value);
nlohmann::json field_value(const std::optional<nlohmann::json>& value);

template <typename T>
bool is_absent(const T&) {
    return false;
}
template <typename T>
bool is_absent(const std::optional<T>& value) {
    return !value.has_value();
}

// Whether the field is written at all.
template <typename R>
bool is_written(const R& record, const Field<R>& field) {
    if (!field.left_out_when_absent) return true;
    return std::visit([&](auto member) { return !is_absent(record.*member); }, field.member);
}

template <typename R>
void write_record(json::Writer& writer, const R& record, const Shape<R>& shape) {
    writer.begin_object();
    for (const auto& field : shape.fields) {
        if (!is_written(record, field)) continue;
        writer.key(field.key);
        std::visit([&](auto member) { write_field(writer, record.*member); }, field.member);
    }
    if (shape.extra_fields) {
        for (const auto& [key, value] : record.*shape.extra_fields) {
            writer.key(key);
            writer.value(value);
        }
    }
    writer.end_object();
}

template <typename R>
std::string record_text(const R& record, const Shape<R>& shape, json::Style style) {
    json::Writer writer(style);
    write_record(writer, record, shape);
    return writer.take();
}

// A JSON array of records: the reply lists (compact) and the store files (pretty).
template <typename R>
std::string record_list_text(const std::vector<R>& records, const Shape<R>& shape, json::Style style) {
    json::Writer writer(style);
    writer.begin_array();
    for (const auto& record : records) write_record(writer, record, shape);
    writer.end_array();
    return writer.take();
}

template <typename R>
nlohmann::json record_value(const R& record, const Shape<R>& shape) {
    nlohmann::json value = nlohmann::json::object();
    for (const auto& field : shape.fields) {
        if (!is_written(record, field)) continue;
        value[std::string(field.key)] = std::visit([&](auto member) { return field_value(record.*member); }, field.member);
    }
    if (shape.extra_fields)
        for (const auto& [key, extra] : record.*shape.extra_fields) value[key] = extra;
    return value;
}

}  // namespace kelvaro::records
