// The working half of a preparation job: a word transcript for every recording that carries
// speech (from the cache beside the asset, or extracted with ffmpeg into a small MP3, uploaded
// and cached), then the engine files and input.json in the job folder, then the engine run.
// Asset records are checked before ffmpeg or input.json sees them: ffmpeg runs outside the
// engine's sandbox and reads any file or address it is given. Blocking; thread-safe.
#pragma once

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

struct PreparationWork {
    std::vector<nlohmann::json> assets;  // asset records, in selection order, ids already checked
    bool plan_in_use = false;
    std::set<std::string> speech_assets;
    std::string request_uuid;
    std::string production_guide_id;
    std::filesystem::path job_folder;
    nlohmann::json blueprint;
    nlohmann::json guide;
    std::string footage_mode;
    nlohmann::json media_plan;
};

inline constexpr const char* kRecordingPathText = "Local recording path missing";

// The asset's stored file when its record's "path" is absolute and lies, canonically, inside
// <capcut-local>/assets/<asset_uuid>/; else "Local recording path missing".
Result<std::filesystem::path> checked_recording_path(const std::filesystem::path& capcut_local,
                                                     const nlohmann::json& asset);

// The engine's checked result, or the first failure's text. `cancel` stops the children.
Result<nlohmann::json> run_local_preparation(const App& app, const PreparationWork& work,
                                             const std::atomic<bool>* cancel);

}  // namespace kelvaro::capcut
