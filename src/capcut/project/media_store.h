// The writing side of the local media store: a chosen file becomes the content-addressed asset
// <capcut-local>/assets/<sha256>/ (source.<ext>, asset.json and, for video, a reference frame),
// assembled in a scratch folder and moved into place by one rename that never replaces, so an
// asset folder appears only whole. The same bytes imported again reuse the stored asset.
// Blocking (copies, ffprobe, ffmpeg); thread-safe, no lock: two imports of the same bytes race
// to the rename and the second fails with the system's message.
#pragma once

#include <filesystem>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kSpeechNeededText = "The recording needs an audio track containing the script.";
inline constexpr const char* kReusedWithoutSpeechText = "Choose a recording containing speech.";

struct BuildRequest {
    std::filesystem::path scratch;  // exists and is empty; owned and removed by the caller
    std::string extension;          // lower case, one of the accepted extensions
    std::filesystem::path source;   // the file the user chose
    std::filesystem::path capcut_local;
    bool require_speech = false;
};

// True for the extensions decoded as images rather than probed.
bool is_image_extension(std::string_view extension);

// The ffmpeg arguments of a video asset's reference frame, taken at `seconds`.
std::vector<std::string> reference_frame_arguments(double seconds, const std::filesystem::path& source,
                                                   const std::filesystem::path& frame);

// The import answer {"asset", "ok", "reused"} as compact JSON, or the first failure's text.
Result<std::string> build_local_asset(const App& app, const BuildRequest& request);

}  // namespace kelvaro::capcut
