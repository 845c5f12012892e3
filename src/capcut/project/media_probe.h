// What ffprobe tells of a media file: its duration (more than 0 and at most 30 minutes, or the
// file is refused), whether it carries sound and pictures, and the first picture stream's size.
// Blocking (runs ffprobe); thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kDurationMissingText = "Recording duration missing";
inline constexpr const char* kDurationLimitText = "Use recordings up to 30 minutes each.";

struct MediaProbe {
    double duration_seconds = 0;
    bool has_audio = false;
    bool has_video = false;  // any picture stream, an attached cover included
    std::uint64_t width = 0;  // of the first picture stream; 0 without one or without a valid value
    std::uint64_t height = 0;
};

// The ffprobe argument list for `file`.
std::vector<std::string> probe_arguments(const std::filesystem::path& file);

// Reads ffprobe's JSON output. Fails with the parser's message, kDurationMissingText,
// kDurationLimitText or "Media streams missing".
Result<MediaProbe> read_probe_output(const std::string& output);

// Finds and runs ffprobe; its texts pass through.
Result<MediaProbe> probe_media_file(const App& app, const std::filesystem::path& file);

}  // namespace kelvaro::capcut
