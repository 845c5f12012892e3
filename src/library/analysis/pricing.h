// The first two steps of the paid analysis: quote_video_analysis prices the video's duration and
// remembers the priced duration on the record; authorize_video_analysis checks the video is fit
// for analysis, gives it a new request UUID and reserves the charge ("authorizing", then
// "transcribing", or back to "ready"/"tessary_ready" when the service refuses).
// Blocking (service calls, frame reads): run on a task. Thread-safe; no lock is held while the
// service is asked, and each store rewrites only its own fields of the freshly read record.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kAppVersion = "0.2.3";
inline constexpr const char* kVideoAnalysisOperation = "video_analysis";
// The priced and the current duration may differ by this much, in seconds.
inline constexpr double kDurationTolerance = 0.001;

// {"duration_seconds", "ok": true, "quote": the service's reply}.
Result<nlohmann::json> quote_video_analysis(const App& app, const std::string& video_id);

// {"authorization": the reply's member or null, "ok": true, "request_uuid"}.
Result<nlohmann::json> authorize_video_analysis(const App& app, const std::string& video_id);

}  // namespace kelvaro
