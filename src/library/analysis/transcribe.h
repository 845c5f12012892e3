// transcribe_video_audio: uploads the video's prepared speech audio (a WAV file inside the
// account storage) for the analysis that authorize_video_analysis opened, as a multipart POST
// to /analysis/transcribe.php. A JSON 2xx reply moves the record to "creating_job"; a JSON error
// reply to "analysis_failed" with the reply's `error` code (underscores as blanks). Every other
// failure leaves the record as it was. The audio file is never changed or deleted here.
// Blocking (reads the file, uploads it): run on a task. Thread-safe; no lock during the upload.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The uploaded audio holds at least 1 and at most this many bytes.
inline constexpr std::uint64_t kAnalysisAudioMaxBytes = 24'000'000;

// Answers the service's reply unchanged.
Result<nlohmann::json> transcribe_video_audio(const App& app, const std::string& video_id,
                                              const std::string& request_uuid, const std::string& audio_path);

}  // namespace kelvaro
