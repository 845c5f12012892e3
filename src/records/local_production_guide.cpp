/*
 * Binds LocalProductionGuide to the generic record codec with an extra-fields member. Reading
 * keeps every top-level key that the fifteen names don't cover. Writing puts the named fields
 * first, then those further keys in the map's ascending byte order. Only the object form is read,
 * because the shape has no array form.
 */
#include "records/local_production_guide.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro {

namespace {

using records::Field;
using G = LocalProductionGuide;

// The order here is the written order of the named keys; no entry carries a flag, so each absent
// optional, such as name, is written as null.
const Field<G> fields[] = {
    {"production_guide_id", &G::production_guide_id},
    {"blueprint_id", &G::blueprint_id},
    {"blueprint_title", &G::blueprint_title},
    {"name", &G::name},
    {"product_service_name", &G::product_service_name},
    {"product_service_url", &G::product_service_url},
    {"guide_type", &G::guide_type},
    {"platform_key", &G::platform_key},
    {"platform_name", &G::platform_name},
    {"visual_preferences", &G::visual_preferences},
    {"references", &G::references},
    {"version_number", &G::version_number},
    {"created_at", &G::created_at},
    {"job_uuid", &G::job_uuid},
    {"guide", &G::guide},
};

// No array form: the frontend's further keys only make sense by name.
const records::Shape<G> shape{"LocalProductionGuide", fields, false, &G::extra_fields};

}  // namespace

Result<LocalProductionGuide> production_guide_from_value(const nlohmann::json& value) {
    return records::record_from_value(value, shape);
}
Result<std::vector<LocalProductionGuide>> parse_production_guide_list(std::string_view text) {
    return records::parse_record_list(text, shape);
}

// A guide whose extra_fields holds "scene_workspace" writes that key after "guide", the last of
// the fifteen named keys.
std::string production_guide_to_compact(const LocalProductionGuide& guide) {
    return records::record_text(guide, shape, json::Style::compact);
}
std::string production_guides_to_json(const std::vector<LocalProductionGuide>& guides) {
    return records::record_list_text(guides, shape, json::Style::compact);
}
std::string production_guides_to_pretty(const std::vector<LocalProductionGuide>& guides) {
    return records::record_list_text(guides, shape, json::Style::pretty);
}

}  // namespace kelvaro
