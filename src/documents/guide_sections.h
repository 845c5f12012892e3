// The item renderers of the Production Guide document: each turns one list of the guide JSON into
// the concatenated markup of its items (hit cards, table rows, detail lines, scene cards, list
// items, info items). An element of an unexpected kind reads as if every key were absent; the
// document prints a section only when its renderer gives text. Pure, thread-safe.
#pragma once

#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "documents/html_helpers.h"

namespace kelvaro::documents {

std::string render_must_hit_points(const nlohmann::json& items);
std::string render_script_rows(const nlohmann::json& items);
std::string render_scene_audio_map_rows(const nlohmann::json& items);
std::string render_cast_lines(const nlohmann::json& items);
std::string render_recording_sections(const nlohmann::json& items);
std::string render_scene_plan(const nlohmann::json& items);
std::string render_list_items(const nlohmann::json& items);
std::string render_instruction_items(const nlohmann::json& items);
std::string render_labelled_items(const nlohmann::json& items);
// One card per (label, key) whose value in `guide` is a non-blank string.
std::string render_platform_text_sections(const nlohmann::json& guide, std::span<const LabelledKey> table);

}  // namespace kelvaro::documents
