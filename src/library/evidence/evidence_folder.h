// The evidence folder of a video, <root>/evidence/<video id>: made, emptied and removed here,
// filled by the page's tool runs with the prepared frames and the temporary analysis audio.
//
// A video id names the folder, so it must be one plain path component; any other id is refused
// with "Invalid video ID." and nothing outside <root>/evidence is ever created, cleared or
// deleted. Blocking (file system); thread-safe, no lock: the page coordinates its own writes.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kInvalidVideoIdText = "Invalid video ID.";

// Creates the folder (an existing one keeps its files) and answers its joined path.
Result<std::string> ensure_evidence_directory(const App& app, const std::string& video_id);

// Removes whatever is at the folder's place and creates it again, empty; answers its path.
Result<std::string> reset_evidence_directory(const App& app, const std::string& video_id);

// Deletes a file that lies inside <root>/evidence: {"ok": true, "removed": true}, or
// "removed": false when nothing is at audio_path.
Result<nlohmann::json> remove_analysis_audio(const App& app, const std::string& audio_path);

// Removes <canonical_root>/evidence/<video id> with everything in it, when the id is a plain
// component and the evidence folder lies inside the root; every failure is ignored.
void remove_evidence_folder(const std::filesystem::path& canonical_root, const std::string& video_id);

}  // namespace kelvaro
