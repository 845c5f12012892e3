// What a preparation request derives from the stored guide before anything is written: the
// media plan (the canonical copy of an active scene workspace), the recordings that carry speech
// in it, the footage mode, and the reuse key that names an earlier job with identical inputs.
// Pure functions over JSON values; thread-safe.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "records/local_production_guide.h"
#include "util/result.h"

namespace kelvaro::capcut {

// The version of the preparation rules; a new text makes every older reuse entry unreachable.
inline constexpr const char* kPrepRulesVersion = "local-v15-caption-dedup-spelling-review";

// An object of the eleven plan members when the guide's "scene_workspace" has "active" true,
// else null.
nlohmann::json media_plan(const LocalProductionGuide& guide);

// The asset ids the plan uses for speech (speakers, recordings, unit sources); empty when its
// audio is off ("audio_config" {"mode": "none"}) or there is no plan.
std::set<std::string> speech_asset_set(const nlohmann::json& plan);

// "record_myself" or "all_ai", from visual_preferences, then the guide, then the platform.
// Fails with "Invalid local media selection" for any other text.
Result<std::string> footage_mode(const LocalProductionGuide& guide);

// 64 lower-case hexadecimal digits: SHA-256 of the compact JSON of the rules version, the guide
// id, the asset ids in order, the guide content, the Blueprint context and the plan without its
// motion prompts.
std::string reuse_key(const std::string& production_guide_id, const std::vector<std::string>& asset_uuids,
                      const nlohmann::json& guide, const nlohmann::json& blueprint_context,
                      const nlohmann::json& plan);

// Whether a Blueprint's scenes hold spoken text other than white space.
bool has_spoken_text(const nlohmann::json& blueprint_context);

}  // namespace kelvaro::capcut
