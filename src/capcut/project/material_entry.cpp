/*
 * Builds the material objects the installer appends to CapCut's meta document, and the number
 * texts that media file names use. A caller fills a MaterialEntry and turns it into JSON with
 * material_entry, which stamps a fresh upper-case UUID and clock readings, then hands the result
 * to add_material_entry. Durations reach an entry through seconds_to_micros, which clamps instead
 * of casting out of range.
 */
#include "capcut/project/material_entry.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "util/crypto/uuid.h"

namespace kelvaro::capcut {

namespace {

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t now_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::uint64_t seconds_to_micros(double seconds) {
    // Example: 1.5 s gives round(1500000.0) = 1,500,000, while 0.0000004 s rounds to 0 and -2 s is
    // below zero, so both give 0.
    double micros = std::round(seconds * 1'000'000.0);
    if (std::isnan(micros) || micros <= 0) return 0;
    // 2^64 is exactly representable; anything from there on does not fit (a cast would be undefined).
    if (micros >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(micros);
}

nlohmann::json material_entry(const MaterialEntry& entry) {
    nlohmann::json out = nlohmann::json::object();
    out["create_time"] = now_seconds();
    // A photo always gets the three-hour still duration; duration_micros is read only for the
    // other two kinds.
    out["duration"] = entry.kind == MaterialKind::photo ? kStillImageMicros : entry.duration_micros;
    out["extra_info"] = entry.file_name;
    // Folder text "P" and file "clip.mp4" give "P/Media/clip.mp4", a path under the project's
    // final folder text rather than the staging path.
    out["file_Path"] = entry.project_folder + "/Media/" + entry.file_name;
    out["height"] = entry.height;
    out["id"] = crypto::new_uuid_v4_upper();
    out["import_time"] = now_seconds();
    out["import_time_ms"] = now_micros();
    out["item_source"] = 1;
    switch (entry.kind) {
    case MaterialKind::photo:
        out["metetype"] = "photo";
        out["roughcut_time_range"] = {{"duration", kStillImageMicros}, {"start", 0}};
        out["sub_time_range"] = {{"duration", -1}, {"start", -1}};
        break;
    // Full recordings get no time ranges, and one without a picture stream is filed as music.
    case MaterialKind::full_recording: out["metetype"] = entry.has_video ? "video" : "music"; break;
    case MaterialKind::original_clip:
        out["metetype"] = "video";
        out["roughcut_time_range"] = {{"duration", entry.duration_micros}, {"start", 0}};
        out["sub_time_range"] = {{"duration", -1}, {"start", -1}};
        break;
    }
    out["type"] = 0;
    out["width"] = entry.width;
    return out;
}

void add_material_entry(nlohmann::json& meta, nlohmann::json entry) {
    // Looked up without operator[], which would create the members it does not find.
    if (!meta.is_object()) return;
    auto materials = meta.find("draft_materials");
    if (materials == meta.end() || !materials->is_array() || materials->empty()) return;
    auto& first = (*materials)[0];
    if (!first.is_object()) return;
    // Only the first element of draft_materials ever receives entries.
    auto list = first.find("value");
    if (list == first.end() || !list->is_array()) return;
    list->push_back(std::move(entry));
}

std::string padded_number(std::uint64_t number) {
    auto text = std::to_string(number);
    // 7 gives "007" and 42 gives "042", while 1234 already has three digits and stays as it is.
    if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
    return text;
}

std::optional<std::uint64_t> scene_number_of(std::string_view name) {
    // Only one "+" is stripped, so "+012" gives 12, while "++1", "-3", "+", the empty name, "12a"
    // and numbers past 2^64-1 give none because from_chars rejects them or stops early.
    if (name.starts_with('+')) name.remove_prefix(1);
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (name.empty() || error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

}  // namespace kelvaro::capcut
