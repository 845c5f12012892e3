// The per-library halves of image.h. Internal to src/util/image.
#pragma once

#include "util/image/image.h"

namespace kelvaro::image::detail {

Result<ImageInfo> png_info(std::string_view bytes);
Result<Image> decode_png(std::string_view bytes, std::uint64_t max_pixels, bool keep_format = false);
Result<std::string> encode_png(const Image& image);

Result<ImageInfo> jpeg_info(std::string_view bytes);
Result<Image> decode_jpeg(std::string_view bytes, std::uint64_t max_pixels);
Result<std::string> encode_jpeg(const Image& image, int quality);

Result<ImageInfo> webp_info(std::string_view bytes);
Result<Image> decode_webp(std::string_view bytes, std::uint64_t max_pixels);

// The refusal of an image over the pixel limit (checked before allocating).
Result<void> check_pixels(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels);

}  // namespace kelvaro::image::detail
