// The end of the paid analysis: create_video_analysis sends the prepared evidence and starts the
// service's job ("creating_job", then "analyzing" or "analysis_failed"); sync_video_analysis
// asks how the job is doing (finding it by the request id when the record has no job id),
// stores the outcome and, once the job is completed, the Tessary ("tessary_ready").
// Blocking (service calls): run on a task. Thread-safe; no lock is held while the service is
// asked, and each store rewrites only its own fields of the freshly read record.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kTessaryTooDeepText = "The Tessary is nested too deeply to be stored.";

// {"job": the reply's `job`, "ok": true}.
Result<nlohmann::json> create_video_analysis(const App& app, const std::string& video_id);

// The record as stored at the end of the sync. A Tessary nested deeper than the library can read
// back is refused with kTessaryTooDeepText and nothing is stored.
Result<LocalVideo> sync_video_analysis(const App& app, const std::string& video_id);

}  // namespace kelvaro
