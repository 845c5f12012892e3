#include "util/image/image.h"

#include <cstring>

#include "util/image/codecs.h"

namespace kelvaro::image {

namespace detail {

Result<void> check_pixels(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels) {
    if (width == 0 || height == 0) return fail("The image has no pixels.");
    std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > max_pixels)
        return fail("The image is too large: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels (at most " + std::to_string(max_pixels) + ").");
    return {};
}

}  // namespace detail

Result<ImageInfo> read_image_info(std::string_view bytes) {
    switch (sniff_format(bytes)) {
    case Format::png: return detail::png_info(bytes);
    case Format::jpeg: return detail::jpeg_info(bytes);
    case Format::webp: return detail::webp_info(bytes);
    default: return fail("The image format is not supported.");
    }
}

Result<Image> decode_image(std::string_view bytes, std::uint64_t max_pixels) {
    switch (sniff_format(bytes)) {
    case Format::png: return detail::decode_png(bytes, max_pixels);
    case Format::jpeg: return detail::decode_jpeg(bytes, max_pixels);
    case Format::webp: return detail::decode_webp(bytes, max_pixels);
    default: return fail("The image format is not supported.");
    }
}

Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || std::uint64_t{x} + width > image.width || std::uint64_t{y} + height > image.height)
        return fail("The crop rectangle lies outside the image.");
    Image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t row = 0; row < height; ++row) {
        const auto* from = image.rgba.data() + (std::size_t{y + row} * image.width + x) * 4;
        std::memcpy(out.rgba.data() + std::size_t{row} * width * 4, from, std::size_t{width} * 4);
    }
    return out;
}

Result<std::string> encode_jpeg(const Image& image, int quality) {
    if (quality < 1 || quality > 100) return fail("JPEG quality must lie from 1 to 100.");
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4 || image.width == 0 || image.height == 0)
        return fail("The image has no pixels.");
    return detail::encode_jpeg(image, quality);
}

Result<std::string> encode_png(const Image& image) {
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4 || image.width == 0 || image.height == 0)
        return fail("The image has no pixels.");
    return detail::encode_png(image);
}

}  // namespace kelvaro::image
