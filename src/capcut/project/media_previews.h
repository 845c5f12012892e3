// In-window playback of local media as data URLs: capcut_audio_preview (an asset's sound as an
// MP3, made once by ffmpeg and kept beside the asset) and capcut_media_preview (a WAV, MP3, M4A
// or MP4 file inside capcut-local, unchanged), and capcut_scene_thumbnail (one JPEG frame of a
// video asset, through ffmpeg's standard output). Blocking work on the blocking pool;
// thread-safe, no lock: a preview gets its final name only by rename.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Each answers a data URL as a JSON string.
Result<std::string> capcut_audio_preview(const App& app, const std::string& asset_id);
Result<std::string> capcut_media_preview(const App& app, const std::string& source);
Result<std::string> capcut_scene_thumbnail(const App& app, const std::string& asset_id, double seconds);

std::vector<std::string> audio_preview_arguments(const std::filesystem::path& source,
                                                 const std::filesystem::path& output);
std::vector<std::string> thumbnail_arguments(double seconds, const std::filesystem::path& source);


}  // namespace kelvaro::capcut
