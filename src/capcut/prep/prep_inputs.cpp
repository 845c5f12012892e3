/*
 * Derives preparation inputs from a stored guide. These are the media plan copied from an active
 * scene workspace, the asset ids that plan uses for speech, the footage mode, and a SHA-256 reuse
 * key over everything that shapes the result. The output of media_plan feeds speech_asset_set and
 * reuse_key, while footage_mode and has_spoken_text read the guide and its Blueprint directly.
 */
#include "capcut/prep/prep_inputs.h"

#include "util/text/unicode_text.h"
#include "util/crypto/sha256.h"
#include "util/json/member.h"
#include "util/json/write.h"

namespace kelvaro::capcut {

namespace {

// Ids of a speaker map: each speaker's full_asset, and the asset_uuid of each value of its
// "scenes" and "sections" objects.
void add_speaker_assets(const nlohmann::json* speakers, std::set<std::string>& ids) {
    // A missing or non-object map adds nothing; entries that are not objects, and units without a
    // text asset_uuid, are skipped.
    if (!speakers || !speakers->is_object()) return;
    for (const auto& [speaker, entry] : speakers->items()) {
        if (!entry.is_object()) continue;
        if (auto* full = json::text_member(entry, "full_asset")) ids.insert(*full);
        for (const char* part : {"scenes", "sections"}) {
            auto* units = json::object_member(entry, part);
            if (!units) continue;
            for (const auto& [key, unit] : units->items())
                if (auto* id = json::text_member(unit, "asset_uuid")) ids.insert(*id);
        }
    }
}

}  // namespace

nlohmann::json media_plan(const LocalProductionGuide& guide) {
    auto workspace = guide.extra_fields.find("scene_workspace");
    if (workspace == guide.extra_fields.end()) return nullptr;
    if (!json::member_is(workspace->second, "active", true)) return nullptr;
    nlohmann::json plan = nlohmann::json::object();
    // The plan is rebuilt with fixed version and active fields plus exactly the listed keys, each
    // null where the workspace lacks it, so other workspace members do not reach the reuse key.
    plan["version"] = 1;
    plan["active"] = true;
    for (const char* key : {"speakers", "visuals", "full_visual_asset", "recordings", "allow_uncertain", "music",
                            "motion_prompts", "audio_config", "unit_sources"})
        plan[key] = json::member_or_null(workspace->second, key);
    return plan;
}

std::set<std::string> speech_asset_set(const nlohmann::json& plan) {
    std::set<std::string> ids;
    if (!plan.is_object()) return ids;
    add_speaker_assets(json::member(plan, "speakers"), ids);
    add_speaker_assets(json::member(plan, "recordings"), ids);
    if (auto* units = json::object_member(plan, "unit_sources")) {
        for (const auto& [key, unit] : units->items())
            if (auto* id = json::text_member(unit, "asset_uuid")) ids.insert(*id);
    }
    // Audio mode "none" empties the set after it is built, so no asset counts as speech even when
    // speakers name it.
    if (auto* audio = json::member(plan, "audio_config"); audio && json::member_is(*audio, "mode", "none")) ids.clear();
    return ids;
}

Result<std::string> footage_mode(const LocalProductionGuide& guide) {
    const nlohmann::json* deciding = nullptr;
    if (guide.visual_preferences) deciding = json::member(*guide.visual_preferences, "footage_mode");
    if (!deciding) deciding = json::member(guide.guide, "footage_mode");
    std::string mode;
    // A footage_mode member in visual_preferences ends the search even when it is not text; in
    // that case the platform default applies, with heygen giving all_ai and any other platform
    // record_myself.
    if (deciding && deciding->is_string())
        mode = deciding->get<std::string>();
    else
        mode = guide.platform_key == "heygen" ? "all_ai" : "record_myself";
    if (mode != "all_ai" && mode != "record_myself") return fail("Invalid local media selection");
    return mode;
}

std::string reuse_key(const std::string& production_guide_id, const std::vector<std::string>& asset_uuids,
                      const nlohmann::json& guide, const nlohmann::json& blueprint_context,
                      const nlohmann::json& plan) {
    // Motion prompts only steer generated visuals the user makes later; they do not change
    // what the preparation produces.
    nlohmann::json keyed_plan = plan;
    // A non-object plan, such as the null of an inactive workspace, is hashed as it is.
    if (keyed_plan.is_object()) keyed_plan.erase("motion_prompts");
    // Order counts: the same recordings listed in another order give a different key.
    nlohmann::json inputs = nlohmann::json::array(
        {kPrepRulesVersion, production_guide_id, asset_uuids, guide, blueprint_context, keyed_plan});
    return crypto::sha256_hex(json::to_compact(inputs));
}

bool has_spoken_text(const nlohmann::json& blueprint_context) {
    auto* scenes = json::array_member(blueprint_context, "scenes");
    if (!scenes) return false;
    for (const auto& scene : *scenes) {
        auto* text = json::text_member(scene, "spoken_text");
        // A scene whose spoken_text is only white space does not count; one non-blank scene is
        // enough.
        if (text && !trim_white_space(*text).empty()) return true;
    }
    return false;
}

}  // namespace kelvaro::capcut
