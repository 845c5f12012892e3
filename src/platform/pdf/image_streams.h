// Putting JPEG streams into a printed PDF in place of images the print encoded itself: every
// image XObject of a given pixel size is decoded and shown to the caller, which keeps it, names
// the JPEG that replaces it (DCTDecode, its own width and height, the image's colour space kept),
// or refuses the whole file. Drawing is untouched: a PDF image fills the unit square its content
// stream maps, whatever its pixel count. Thread-safe, no state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro::platform {

struct PrintedImage {
    std::string_view pixels;  // 8-bit samples, rows from the top, no padding
    int components = 0;       // of the image's colour space
};

struct ReplacementJpeg {
    std::string_view bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct ImageChoice {
    enum class Kind { keep, replace, refuse } kind = Kind::keep;
    ReplacementJpeg jpeg;
};

// The rewritten PDF (other streams byte for byte as they were), or a text when the file cannot be
// read or written, holds warnings, or `choose` refused an image.
Result<std::string> replace_images_with_jpegs(std::string_view pdf, std::uint32_t width, std::uint32_t height,
                                              const std::function<ImageChoice(const PrintedImage&)>& choose);

}  // namespace kelvaro::platform
