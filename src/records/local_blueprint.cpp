/*
 * Binds LocalBlueprint to the generic record codec: the field table gives the keys, their written
 * order and the array positions. The functions read a parsed value or a whole list text, and write
 * one record compact or a list compact or pretty. The codec checks JSON kinds only, never what the
 * values mean.
 */
#include "records/local_blueprint.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro {

namespace {

using records::Field;
using B = LocalBlueprint;

// There are fourteen positions. references, the last, also carries the early-end flag, so a
// thirteen-value array reads with references absent. Absent optionals are still written, as null,
// because no entry here is left out when absent.
const Field<B> fields[] = {
    {"blueprint_id", &B::blueprint_id},
    {"created_at", &B::created_at},
    {"source_type", &B::source_type},
    {"source_video_ids", &B::source_video_ids},
    {"source_video_names", &B::source_video_names},
    {"comparison_id", &B::comparison_id},
    {"product_service_id", &B::product_service_id},
    // The array form may end before this position (then absent) although later positions are
    // required, so a 7-element array fails on product_service_name, at position 8.
    {"product_service_mode", &B::product_service_mode, true},
    {"product_service_name", &B::product_service_name},
    {"format_id", &B::format_id},
    {"format_name", &B::format_name},
    {"job_uuid", &B::job_uuid},
    {"blueprint", &B::blueprint},
    {"references", &B::references, true},
};

const records::Shape<B> shape{"LocalBlueprint", fields};

}  // namespace

Result<LocalBlueprint> blueprint_from_value(const nlohmann::json& value) {
    return records::record_from_value(value, shape);
}
Result<std::vector<LocalBlueprint>> parse_blueprint_list(std::string_view text) {
    return records::parse_record_list(text, shape);
}

std::string blueprint_to_compact(const LocalBlueprint& blueprint) {
    return records::record_text(blueprint, shape, json::Style::compact);
}
std::string blueprints_to_json(const std::vector<LocalBlueprint>& blueprints) {
    return records::record_list_text(blueprints, shape, json::Style::compact);
}
std::string blueprints_to_pretty(const std::vector<LocalBlueprint>& blueprints) {
    return records::record_list_text(blueprints, shape, json::Style::pretty);
}

}  // namespace kelvaro
