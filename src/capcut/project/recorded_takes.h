// capcut_save_recorded_media: a take recorded in the page arrives as Base64, is normalised by
// ffmpeg (H.264/AAC MP4 for a camera take, 48 kHz PCM WAV for a voice-over) in a scratch folder
// under capcut-local/recording-takes, and is imported like an uploaded recording. The scratch
// folder is gone before the command answers. Blocking work on the blocking pool; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace kelvaro::capcut {

// The ffmpeg arguments normalising `take` into `output`; fails with
// "Unsupported recording aspect ratio" for a camera take with another ratio than 9:16 or 16:9.
Result<std::vector<std::string>> take_arguments(const std::filesystem::path& take, const std::filesystem::path& output,
                                                bool video, const std::optional<std::string>& aspect_ratio);


}  // namespace kelvaro::capcut
