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
    std::vector<std::uint8_t> rgba;  // width * height * channels * bit_depth / 8 bytes
    // 8-bit RGBA unless the image was decoded keeping its PNG pixel format: 1 (gray), 2 (gray and
    // alpha), 3 (RGB) or 4 channels of 8 or 16 bits (16-bit samples in the machine's byte order).
    std::uint8_t channels = 4;
    std::uint8_t bit_depth = 8;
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

// Decodes by a format chosen by the caller (a file's extension, say), not by the signature:
// PNG, JPEG or WebP; bytes of another format fail in that format's decoder.
Result<Image> decode_image_as(Format format, std::string_view bytes, std::uint64_t max_pixels = kDefaultMaxPixels);

// A PNG with its own channels and bit depth kept (palettes are expanded), for re-encoding as PNG.
Result<Image> decode_png_keeping_format(std::string_view bytes, std::uint64_t max_pixels = kDefaultMaxPixels);

// The image as 8-bit RGBA (16-bit samples keep their high byte; gray is spread to RGB).
Image to_rgba8(const Image& image);

// The rectangle at (x, y) of width by height; it must lie inside the image and not be empty.
Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

// Baseline JPEG with 4:2:0 chroma at quality 1 to 100; alpha is dropped (not blended), any
// other pixel format is first made 8-bit RGBA.
Result<std::string> encode_jpeg(const Image& image, int quality);

// A PNG of the image's own channels and bit depth.
Result<std::string> encode_png(const Image& image);

}  // namespace kelvaro::image
