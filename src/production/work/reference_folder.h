// What the reference-image commands of Blueprints and guides share: the file-name and data rules
// of an image sent as Base64, the 9:16 shape rules, and the references folder of one record,
// <root>/<area>/<id>/references.
//
// The id comes from the page and becomes a folder name, so it must be one plain component and
// the folder, once made, must lie inside <root>/<area> (a link planted as <id> that leads
// elsewhere is refused, before anything is created through it). Thread-safe, no state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro::production_work {

inline constexpr std::size_t kReferenceImageLimit = 25'000'000;

// ASCII letters, digits, ".", "_" and "-" only (the empty name passes).
bool is_reference_filename(std::string_view filename);

// Strict Base64 of 1 to 25,000,000 bytes: "Invalid reference image data.",
// "Invalid reference image size.".
Result<std::string> decode_reference_data(std::string_view b64);

// Creates <root>/<area>/<id>/references with its parents and answers it as built (not
// canonical). `invalid_id_text` when the id is not one plain component or the folder would lie
// outside <root>/<area>; the system's text when a folder cannot be made.
Result<std::filesystem::path> make_reference_folder(const std::filesystem::path& root, std::string_view area,
                                                    std::string_view id, const std::string& invalid_id_text);

// Width over height within 0.025 of 9:16 (0.5625), in double precision.
bool is_vertical_9_16(std::uint64_t width, std::uint64_t height);

// The centred full-height strip of width floor(9 * height / 16); when the width is odd-split,
// the extra column goes on the right. None when the image is narrower than that or the strip
// would be empty (height below 2).
struct Strip {
    std::uint64_t x;
    std::uint64_t width;
};
std::optional<Strip> vertical_9_16_strip(std::uint64_t width, std::uint64_t height);

// The stem of a file name: without its last dot and what follows; a name whose only dot leads
// keeps its whole name; "", "." and ".." have none.
std::optional<std::string> file_stem(std::string_view filename);

}  // namespace kelvaro::production_work
