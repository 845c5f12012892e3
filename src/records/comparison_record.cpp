/*
 * Binds ComparisonRecord to the generic record codec: one field table fixes both the keys that are
 * read and the order in which keys are written, and each public function passes its input,
 * together with the shared shape, to a parse or write template of the codec. Compact text serves
 * single records and reply lists, and pretty text serves the store file.
 */
#include "records/comparison_record.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro {

namespace {

using records::Field;
using C = ComparisonRecord;

// The order here is both the written key order and the position order of the array form; no entry
// carries a flag.
const Field<C> fields[] = {
    {"comparison_id", &C::comparison_id},
    {"created_at", &C::created_at},
    {"video_ids", &C::video_ids},
    {"video_names", &C::video_names},
    {"result", &C::result},
};

const records::Shape<C> shape{"ComparisonRecord", fields};

}  // namespace

Result<ComparisonRecord> comparison_from_value(const nlohmann::json& value) {
    return records::record_from_value(value, shape);
}
Result<ComparisonRecord> comparison_from_text(std::string_view text) { return records::parse_record(text, shape); }
Result<std::vector<ComparisonRecord>> parse_comparison_list(std::string_view text) {
    return records::parse_record_list(text, shape);
}

std::string comparison_to_compact(const ComparisonRecord& record) {
    return records::record_text(record, shape, json::Style::compact);
}
std::string comparisons_to_json(const std::vector<ComparisonRecord>& records) {
    return records::record_list_text(records, shape, json::Style::compact);
}
std::string comparisons_to_pretty(const std::vector<ComparisonRecord>& records) {
    return records::record_list_text(records, shape, json::Style::pretty);
}

}  // namespace kelvaro
