// Material entries of CapCut's meta file: one object per media file the installer adds to a
// project, appended to the list at /draft_materials/0/value of draft_meta_info.json.
// Thread-safe, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::capcut {

// Three hours, the duration CapCut is given for a still image, in microseconds.
inline constexpr std::uint64_t kStillImageMicros = 10'800'000'000;

// Seconds to whole microseconds, rounded half away from zero; NaN and negative values give 0,
// values beyond the range the largest unsigned 64-bit number.
std::uint64_t seconds_to_micros(double seconds);

enum class MaterialKind { photo, full_recording, original_clip };

struct MaterialEntry {
    MaterialKind kind = MaterialKind::photo;
    std::string file_name;     // the file's name in Media
    std::string project_folder;  // the project's final folder text
    std::uint64_t duration_micros = 0;
    nlohmann::json width;  // as the source gives it (null when absent)
    nlohmann::json height;
    bool has_video = true;  // full recordings without pictures are "music"
};

// The entry with fresh id and the current time.
nlohmann::json material_entry(const MaterialEntry& entry);

// Appends to the meta document's list; without a list there, the entry is dropped silently.
void add_material_entry(nlohmann::json& meta, nlohmann::json entry);

// A scene number or position as media file names write it: at least three digits (7 → "007").
std::string padded_number(std::uint64_t number);

// A member name read as an unsigned decimal number ("+" and leading zeros allowed).
std::optional<std::uint64_t> scene_number_of(std::string_view name);

}  // namespace kelvaro::capcut
