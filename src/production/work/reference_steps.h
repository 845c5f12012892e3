// The steps the reference-image commands of Blueprints and guides share: reading and checking an
// image file the user picked, and storing a reference file in a record's references folder.
// Each command keeps its own sentences; the steps take them as arguments. Blocking (file reads,
// decoding); thread-safe, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

// A picked PNG, JPEG or WebP image that decodes to a size.
struct PickedImage {
    std::string bytes;      // as read, to be stored unchanged
    const char* extension;  // "png", "jpg" or "webp"
    std::uint32_t width;
    std::uint32_t height;
};

// The command's sentences for a picked image it refuses.
struct PickedImageTexts {
    std::string_view too_large;    // more than the limit, or empty
    std::string_view not_image;    // no known image format at all
    std::string_view unsupported;  // an image, but not PNG, JPEG or WebP
    std::string_view no_size;      // decodes to a width or height of 0
};

// Reads at most `limit` bytes of `source` and checks them in this order: readable ("Could not
// read selected image: <system text>"), not empty and within the limit, a known format, one of
// PNG/JPEG/WebP, decodable within the pixel limit ("Selected image could not be decoded."), a
// size above 0.
Result<PickedImage> read_picked_image(const std::filesystem::path& source, std::size_t limit,
                                      const PickedImageTexts& texts);

// Writes `bytes` as <root>/<area>/<id>/references/<name> (make_reference_folder's rules and
// texts) and answers the file's path as the command's answer text. A failed write gives the
// system's text behind `write_prefix`.
Result<std::string> store_reference_file(const App& app, std::string_view area, std::string_view id,
                                         const std::string& invalid_id_text, std::string_view name,
                                         std::string_view bytes, std::string_view write_prefix = {});

}  // namespace kelvaro::production_work
