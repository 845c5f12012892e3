// Original reference clips: a shot of the account's original video cut by ffmpeg into a short
// silent H.264 clip under capcut-local/reference-clips/<uuid>.mp4 and checked by a probe
// (capcut_create_reference_clip), and the usability of a clip the page already holds
// (capcut_reference_clip_status). Blocking work on the blocking pool; thread-safe, no lock.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// The part of a source video a reference clip is cut from, in seconds.
struct Shot {
    double start = 0;
    double end = 0;
};

// Each runs on the blocking pool and answers compact JSON text.
Result<std::string> capcut_create_reference_clip(const App& app, const std::string& source, Shot shot);
Result<std::string> capcut_reference_clip_status(const App& app, const std::string& source);

std::vector<std::string> clip_arguments(double start, const std::filesystem::path& source, double length,
                                        const std::filesystem::path& output);


}  // namespace kelvaro::capcut
