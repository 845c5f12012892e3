// Writing whole records by their shape (field.h): one JSON object whose keys are the named
// fields in declaration order, every field always written (absent as null, an empty list as []),
// then the further keys of records that keep them, in ascending byte order. Compact and pretty
// differ only in white space. Writing cannot fail. Thread-safe, no state.
#pragma once

#include <string>
#include <vector>

#include "records/codec/field.h"
#include "util/json/write.h"

namespace kelvaro::records {

void write_field(json::Writer& writer, const std::string& value);
void write_field(json::Writer& writer, const std::optional<std::string>& value);
void write_field(json::Writer& writer, const std::optional<std::uint64_t>& value);
void write_field(json::Writer& writer, const std::optional<double>& value);
void write_field(json::Writer& writer, const std::vector<std::string>& value);
void write_field(json::Writer& writer, const std::vector<double>& value);
void write_field(json::Writer& writer, const std::vector<nlohmann::json>& value);
void write_field(json::Writer& writer, const nlohmann::json& value);
void write_field(json::Writer& writer, const std::optional<nlohmann::json>& value);

template <typename R>
void write_record(json::Writer& writer, const R& record, const Shape<R>& shape) {
    writer.begin_object();
    for (const auto& field : shape.fields) {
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

}  // namespace kelvaro::records
