// Decoded images and the codecs the program uses: PNG (libpng), JPEG (TurboJPEG) and WebP
// (libwebp) in, JPEG and PNG out, and cropping. Pixels are 8-bit RGBA, rows from the top.
//
// Decoders read the dimensions from the header first and refuse an image of more than
// max_pixels before any pixel memory is taken, so a forged header cannot exhaust memory.
// Errors are the library's own message behind a short frame ("PNG: ...", "JPEG: ...").
// Thread-safe, no state: every call uses its own library handles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/image/sniff.h"
#include "util/result.h"

namespace kelvaro::image {

// 50 megapixels: above any photo or frame the program handles, 200 MB as RGBA.
inline constexpr std::uint64_t kDefaultMaxPixels = 50'000'000;

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

struct ImageInfo {
    Format format = Format::unknown;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The format (by signature) and dimensions from the header alone; PNG, JPEG and WebP only.
Result<ImageInfo> read_image_info(std::string_view bytes);

// Decodes PNG, JPEG or WebP (the first frame of an animation), chosen by signature.
Result<Image> decode_image(std::string_view bytes, std::uint64_t max_pixels = kDefaultMaxPixels);

// The rectangle at (x, y) of width by height; it must lie inside the image and not be empty.
Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

// Baseline JPEG with 4:2:0 chroma at quality 1 to 100; alpha is dropped.
Result<std::string> encode_jpeg(const Image& image, int quality);

// 8-bit RGBA PNG.
Result<std::string> encode_png(const Image& image);

}  // namespace kelvaro::image
