// Tessaries made on the service's web site enter the library as records that carry the Tessary
// but no video file (status "tessary_ready"). The import key "web:" + the item's job_uuid,
// kept in analysis_job_uuid, makes a second import of the same item a duplicate; the service is
// told of an item only after its record is stored.
// Blocking (service call): run on a task. Thread-safe: the duplicate check and the append happen
// together under library_lock, so two imports of one item cannot both add it.
#pragma once

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// {"imported": true, "ok": true, "video_id"} or {"duplicate": true, "imported": false, "ok": true}.
Result<nlohmann::json> import_web_tessary(const App& app, const nlohmann::json& item);

}  // namespace kelvaro
