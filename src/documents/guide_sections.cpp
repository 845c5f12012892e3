/*
 * Renders each list of the guide JSON as concatenated markup for one document section. Most
 * renderers go through each(), which gives "" for anything other than an array and otherwise joins
 * one fragment per element. Every value from the guide is escaped before it is inserted. Several
 * renderers return "" for an element with nothing to show, so a list of empty items gives "" and
 * the document drops that section. render_scene_plan walks a fixed 25-row table for each scene.
 */
#include "documents/guide_sections.h"

#include <array>

#include "util/json/member.h"
#include "util/json/write.h"
#include "util/text/ascii.h"
#include "util/text/white_space.h"

#include "util/text/replace.h"

namespace kelvaro::documents {

namespace {

// e(t(el.key)): the escaped display text of one member.
std::string field(const nlohmann::json& element, std::string_view key) {
    return escape_html(json_value_text(json::member(element, key)));
}

// Unescaped, so emptiness is tested on the real text; callers escape it when they insert it.
std::string text_of(const nlohmann::json& element, std::string_view key) { return json_value_text(json::member(element, key)); }

template <typename Render>
std::string each(const nlohmann::json& items, Render render) {
    std::string out;
    if (!items.is_array()) return out;
    for (const auto& element : items) out += render(element);
    return out;
}

// One line of a scene card: the printed label and the scene member it reads.
struct SceneRow {
    std::string_view label;
    std::string_view key;  // empty for the reference sentence
};

// The rows print in this order. The single row with an empty key produces the reference sentence,
// which is never empty, so every scene card has at least that line.
constexpr std::array<SceneRow, 25> kSceneRows{{
    {"Image Choice", "image_choice"},
    {"Visible Cast IDs", "visible_character_ids"},
    {"Audio Segment IDs", "audio_segment_ids"},
    {"Speech at this visual cut (may continue)", "script"},
    {"Exact Reference File", ""},
    {"Visible Subjects", "visible_subjects"},
    {"Primary Subject", "primary_subject"},
    {"Visible People", "visible_people"},
    {"Source / Medium", "source_medium"},
    {"Canvas Layout", "canvas_layout"},
    {"Production Aesthetic", "production_aesthetic"},
    {"Motion / Presentation", "motion_presentation"},
    {"Subject Actions", "subject_actions"},
    {"Environment", "environment"},
    {"Composition", "composition"},
    {"Framing", "framing"},
    {"Camera Movement", "camera_movement"},
    {"Lighting", "lighting"},
    {"Text / Graphics", "text_graphics"},
    {"Continuity", "continuity_elements"},
    {"Visual", "visual_direction"},
    {"Generation Prompt", "scene_prompt"},
    {"On-screen Text", "on_screen_text"},
    {"Non-spoken Audio", "non_spoken_audio"},
    {"Transition", "transition_notes"},
}};

// Both arguments are raw, and the caller escapes the whole sentence. For reference "s3.png" and
// number "3" the sentence starts "Use `s3.png` only for Scene 3 composition".
std::string reference_sentence(const std::string& reference, const std::string& number) {
    if (reference.empty()) return "No scene-specific reference file is included for this scene.";
    return "Use `" + reference + "` only for Scene " + number +
           " composition and staging; it does not control product identity, presenter identity, voice, script, "
           "claims, or on-screen text.";
}

}  // namespace

// Every element counts toward the number and gets a card, even an empty string. Non-strings print
// as compact JSON, so 42 prints as 42.
std::string render_must_hit_points(const nlohmann::json& items) {
    std::string out;
    if (!items.is_array()) return out;
    std::size_t n = 0;
    for (const auto& element : items) {
        ++n;
        std::string text = element.is_string() ? element.get<std::string>() : json::to_compact(element);
        out += "<div class=\"hit\"><div class=\"hit-num\">" + std::to_string(n) + "</div><div>" + escape_html(text) +
               "</div></div>";
    }
    return out;
}

// No element is skipped: one with none of these keys still gives a row of empty cells.
std::string render_script_rows(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) {
        return "<tr><td class=\"time\">" + field(el, "timeframe") + "</td><td><span class=\"type-pill\">" +
               field(el, "type") + "</span></td><td class=\"script\">" + field(el, "script") + "</td></tr>";
    });
}

std::string render_scene_audio_map_rows(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) {
        return "<tr><td>" + field(el, "scene_number") + "</td><td>" + field(el, "time") + "</td><td>" +
               field(el, "visible_character_ids") + "</td><td>" + field(el, "audio_segment_ids") + "</td><td>" +
               field(el, "reference_filename") + "</td></tr>";
    });
}

std::string render_cast_lines(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) {
        return "<p><strong>" + field(el, "character_id") + "</strong> \u00B7 " + field(el, "role") + " \u00B7 " +
               field(el, "presence_type") + "</p>";
    });
}

std::string render_recording_sections(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) {
        return "<div class=\"detail-line\"><strong>Section " + field(el, "section_number") + " \u00B7 " +
               field(el, "speaker_id") + "</strong><span>" + field(el, "script") + "</span></div>";
    });
}

// The raw scene number is used twice: escaped in the title, and inside the reference sentence,
// which is escaped at insertion.
std::string render_scene_plan(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) {
        std::string number = text_of(el, "scene_number");
        std::string lines;
        for (const auto& row : kSceneRows) {
            std::string value =
                row.key.empty() ? reference_sentence(text_of(el, "reference_filename"), number) : text_of(el, row.key);
            // Empty scene members are left out, so each card shows only the details the scene has.
            if (value.empty()) continue;
            lines += "<div class=\"detail-line\"><strong>" + std::string(row.label) + "</strong><span>" +
                     escape_html(value) + "</span></div>";
        }
        return "<div class=\"scene-card\"><div class=\"scene-title\"><strong>Scene " + escape_html(number) + ": " +
               field(el, "title") + "</strong><span>" + field(el, "time") + "</span></div>" + lines + "</div>";
    });
}

std::string render_list_items(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) -> std::string {
        // Non-strings and whitespace-only strings give no item. A kept string prints untrimmed.
        if (!el.is_string() || text::trim_white_space(el.get_ref<const std::string&>()).empty()) return "";
        return "<li>" + escape_html(el.get_ref<const std::string&>()) + "</li>";
    });
}

std::string render_instruction_items(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) -> std::string {
        std::string name = text_of(el, "name");
        std::string instruction = text_of(el, "instruction");
        // An item is kept when either the name or the instruction has text.
        if (name.empty() && instruction.empty()) return "";
        const nlohmann::json* flag = json::member(el, "required");
        bool required = false;
        // A JSON boolean is used as it is. Otherwise the text must equal "required", "true" or
        // "yes" ignoring case, so "Yes" marks the item, while "no" or 1 does not.
        if (flag && flag->is_boolean()) {
            required = flag->get<bool>();
        } else {
            std::string word = json_value_text(flag);
            required = text::ascii_equal_ignoring_case(word, "required") ||
                       text::ascii_equal_ignoring_case(word, "true") || text::ascii_equal_ignoring_case(word, "yes");
        }
        return "<li><strong>" + escape_html(name) + "</strong>" + (required ? " (Required)" : "") + ": " +
               escape_html(instruction) + "</li>";
    });
}

std::string render_labelled_items(const nlohmann::json& items) {
    return each(items, [](const nlohmann::json& el) -> std::string {
        std::string label = text_of(el, "label");
        std::string value = text_of(el, "value");
        // Kept when either the label or the value has text. The item is still printed when one of
        // them is empty.
        if (label.empty() && value.empty()) return "";
        return "<div class=\"info-item\"><div class=\"info-label\">" + escape_html(label) +
               "</div><div class=\"info-value\">" + escape_html(value) + "</div></div>";
    });
}

std::string render_platform_text_sections(const nlohmann::json& guide, std::span<const LabelledKey> table) {
    std::string out;
    for (const auto& row : table) {
        const nlohmann::json* value = json::member(guide, row.key);
        if (!value || !value->is_string() || text::trim_white_space(value->get_ref<const std::string&>()).empty()) continue;
        // Single newlines become <br>. Unlike the full script, blank lines are not split into
        // paragraphs.
        std::string text = replace_all(escape_html(value->get_ref<const std::string&>()), "\n", "<br>");
        out += "<section class=\"card\"><h2>" + escape_html(row.label) + "</h2><div class=\"full-script\">" + text +
               "</div></section>";
    }
    return out;
}

}  // namespace kelvaro::documents
