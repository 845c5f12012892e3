// capcut_save_recorded_media: a take recorded in the page arrives as Base64, is normalised by
// ffmpeg (H.264/AAC MP4 for a camera take, 48 kHz PCM WAV for a voice-over) in a scratch folder
// under capcut-local/recording-takes, and is imported like an uploaded recording. The scratch
// folder is gone before the command answers. Blocking work on the blocking pool; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// A take recorded in the window, as the page sends it.
struct Take {
    std::string data_base64;
    bool video = false;
    std::string mime_type;
    std::optional<std::string> aspect_ratio;  // "9:16" or "16:9" for video; none keeps its shape
};

// Normalises the take with ffmpeg and imports it into the local media store, on the blocking
// pool; answers the new asset as compact JSON text.
Result<std::string> capcut_save_recorded_media(const App& app, Take take);

// The ffmpeg arguments normalising `take` into `output`; fails with
// "Unsupported recording aspect ratio" for a camera take with another ratio than 9:16 or 16:9.
Result<std::vector<std::string>> take_arguments(const std::filesystem::path& take, const std::filesystem::path& output,
                                                bool video, const std::optional<std::string>& aspect_ratio);


}  // namespace kelvaro::capcut
