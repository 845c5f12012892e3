// PrepCacheEntry: one entry of the preparation's reuse cache, <capcut-local>/cache/<key>.json,
// naming the last job started for exactly the inputs its key stands for. Pure; thread-safe.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::capcut {

struct PrepCacheEntry {
    std::string job_uuid;
};

// An entry from its stored value: an object with a text job_uuid (other keys are ignored), else
// the codec's refusal.
Result<PrepCacheEntry> prep_cache_entry_from_value(const nlohmann::json& value);
nlohmann::json prep_cache_entry_json(const PrepCacheEntry& entry);

}  // namespace kelvaro::capcut
