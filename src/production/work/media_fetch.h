// One image of the production media library as the service sends it: a JSON reply holding the
// image as a data URL at `data_url` (and its record at `asset`). Shared by production_media_file
// and the local cache.
//
// Blocking (a service call). Thread-safe.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

// GET /production-media/file.php?asset_uuid=<id, form-urlencoded>&thumbnail=<1|0> with the
// stored token. Errors: the token's or the service call's text, unchanged.
Result<nlohmann::json> fetch_production_media_file(const App& app, std::string_view asset_uuid, bool thumbnail);

}  // namespace kelvaro::production_work
