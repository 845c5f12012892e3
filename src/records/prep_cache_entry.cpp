/*
 * Reads and writes a cache entry through the codec's value road; with job_uuid as its only field
 * and no array form, an entry "a1" is written as {"job_uuid": "a1"}.
 */
#include "records/prep_cache_entry.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro::capcut {

namespace {

using records::Field;
using E = PrepCacheEntry;

const Field<E> fields[] = {
    {"job_uuid", &E::job_uuid},
};

const records::Shape<E> shape{"PrepCacheEntry", fields, false};

}  // namespace

Result<PrepCacheEntry> prep_cache_entry_from_value(const nlohmann::json& value) {
    return records::record_from_value(value, shape);
}

nlohmann::json prep_cache_entry_json(const PrepCacheEntry& entry) { return records::record_value(entry, shape); }

}  // namespace kelvaro::capcut
