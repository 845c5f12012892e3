// What the analysis needs of a prepared video: a duration that may be priced, and its prepared
// frames read from disk as JPEG data URLs. Shared by the authorisation and the job creation.
// Blocking (reads files); thread-safe, no lock.
#pragma once

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

// A prepared frame sent for analysis is at most this large, in bytes (exactly this is accepted).
inline constexpr std::size_t kAnalysisFrameMaxBytes = 5'000'000;

// The record's duration when it is finite and above zero; otherwise
// "Video duration is unavailable. Retry preparation before analyzing." (none) or
// "Video duration is invalid. Retry preparation before analyzing.".
Result<double> validated_video_duration(const LocalVideo& video);

// One {"image_data_url", "time_seconds"} object per prepared frame, in the order of `frames`,
// each file canonical, inside the account storage root and within the size limit; the first
// frame that fails ends the whole list with its text.
Result<nlohmann::json> collect_analysis_frames(const App& app, const LocalVideo& video);

}  // namespace kelvaro
