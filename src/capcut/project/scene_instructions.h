// Bringing the engine's two instruction files in line with what really lies in the staged
// project's Media folder: each scene's original clip is recorded, reference images that did not
// make it are withdrawn, every motion prompt gets one block naming the files to attach, and a
// per-scene generation checklist is appended to the text. Works on the in-memory copies only.
// Thread-safe, no state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::capcut {

// Scene number → the media file name of that scene's original clip.
using OriginalReferenceMap = std::map<std::uint64_t, std::string>;

inline constexpr const char* kSceneNotObjectText =
    "Prepared scene instructions hold a scene that is not a JSON object.";

// Changes `document` (Scene-Instructions.json) and `text` (Instructions.txt). Fails, before
// changing anything, only when "scenes" holds an element that is not an object.
Result<void> rewrite_scene_instructions(nlohmann::json& document, std::string& text,
                                        const std::filesystem::path& staging_project,
                                        const OriginalReferenceMap& originals);

// A JSON integer that is not negative (3.0 and "3" are not).
bool is_non_negative_integer(const nlohmann::json& value);

}  // namespace kelvaro::capcut
