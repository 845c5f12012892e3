#include "records/codec/record_write.h"

namespace kelvaro::records {

void write_field(json::Writer& writer, const std::string& value) { writer.string(value); }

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

}  // namespace kelvaro::records
