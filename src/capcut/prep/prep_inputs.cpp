#include "capcut/prep/prep_inputs.h"

#include "util/text/unicode_text.h"
#include "util/crypto/sha256.h"
#include "util/json/write.h"

namespace kelvaro::capcut {

namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Ids of a speaker map: each speaker's full_asset, and the asset_uuid of each value of its
// "scenes" and "sections" objects.
void add_speaker_assets(const nlohmann::json* speakers, std::set<std::string>& ids) {
    if (!speakers || !speakers->is_object()) return;
    for (const auto& [speaker, entry] : speakers->items()) {
        if (!entry.is_object()) continue;
        if (auto* full = member(entry, "full_asset"); full && full->is_string()) ids.insert(full->get<std::string>());
        for (const char* part : {"scenes", "sections"}) {
            auto* units = member(entry, part);
            if (!units || !units->is_object()) continue;
            for (const auto& [key, unit] : units->items())
                if (auto* id = member(unit, "asset_uuid"); id && id->is_string()) ids.insert(id->get<std::string>());
        }
    }
}

}  // namespace

nlohmann::json media_plan(const LocalProductionGuide& guide) {
    auto workspace = guide.extra_fields.find("scene_workspace");
    if (workspace == guide.extra_fields.end()) return nullptr;
    auto* active = member(workspace->second, "active");
    if (!active || *active != true) return nullptr;
    nlohmann::json plan = nlohmann::json::object();
    plan["version"] = 1;
    plan["active"] = true;
    for (const char* key : {"speakers", "visuals", "full_visual_asset", "recordings", "allow_uncertain", "music",
                            "motion_prompts", "audio_config", "unit_sources"}) {
        auto* value = member(workspace->second, key);
        plan[key] = value ? *value : nlohmann::json(nullptr);
    }
    return plan;
}

std::set<std::string> speech_asset_set(const nlohmann::json& plan) {
    std::set<std::string> ids;
    if (!plan.is_object()) return ids;
    add_speaker_assets(member(plan, "speakers"), ids);
    add_speaker_assets(member(plan, "recordings"), ids);
    if (auto* units = member(plan, "unit_sources"); units && units->is_object()) {
        for (const auto& [key, unit] : units->items())
            if (auto* id = member(unit, "asset_uuid"); id && id->is_string()) ids.insert(id->get<std::string>());
    }
    if (auto* audio = member(plan, "audio_config")) {
        if (auto* mode = member(*audio, "mode"); mode && *mode == "none") ids.clear();
    }
    return ids;
}

Result<std::string> footage_mode(const LocalProductionGuide& guide) {
    const nlohmann::json* deciding = nullptr;
    if (guide.visual_preferences) deciding = member(*guide.visual_preferences, "footage_mode");
    if (!deciding) deciding = member(guide.guide, "footage_mode");
    std::string mode;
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
    if (keyed_plan.is_object()) keyed_plan.erase("motion_prompts");
    nlohmann::json inputs = nlohmann::json::array(
        {kPrepRulesVersion, production_guide_id, asset_uuids, guide, blueprint_context, keyed_plan});
    return crypto::sha256_hex(json::to_compact(inputs));
}

bool has_spoken_text(const nlohmann::json& blueprint_context) {
    auto* scenes = member(blueprint_context, "scenes");
    if (!scenes || !scenes->is_array()) return false;
    for (const auto& scene : *scenes) {
        auto* text = member(scene, "spoken_text");
        if (text && text->is_string() && !trim_white_space(text->get_ref<const std::string&>()).empty()) return true;
    }
    return false;
}

}  // namespace kelvaro::capcut
