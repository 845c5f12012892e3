/*
 * Routes image info, decoding and encoding to the per-format codecs, and does the pixel work that
 * needs no library: format conversion, cropping and size checks. The info and decode calls pick a
 * codec by sniff_format, except decode_image_as, which takes the caller's format. The PNG and JPEG
 * decoders call check_pixels before they allocate. The encoders first verify with holds_its_pixels
 * that the buffer matches its stated size and format.
 */
#include "util/image/image.h"

#include <cstring>

#include "util/image/codecs.h"

namespace kelvaro::image {

namespace detail {

Result<void> check_pixels(std::uint32_t width, std::uint32_t height, std::uint64_t max_pixels) {
    // Zero width or height is refused first. The product is taken in 64 bits, so 65535 x 65535
    // cannot wrap. Example: 10000 x 6000 = 60,000,000 exceeds the 50,000,000 default.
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

Result<Image> decode_image_as(Format format, std::string_view bytes, std::uint64_t max_pixels) {
    switch (format) {
    case Format::png: return detail::decode_png(bytes, max_pixels);
    case Format::jpeg: return detail::decode_jpeg(bytes, max_pixels);
    case Format::webp: return detail::decode_webp(bytes, max_pixels);
    default: return fail("The image format is not supported.");
    }
}

Result<Image> decode_png_keeping_format(std::string_view bytes, std::uint64_t max_pixels) {
    return detail::decode_png(bytes, max_pixels, /*keep_format=*/true);
}

Image to_rgba8(const Image& image) {
    if (image.channels == 4 && image.bit_depth == 8) return image;
    Image out{image.width, image.height, std::vector<std::uint8_t>(std::size_t{image.width} * image.height * 4)};
    const std::size_t pixels = std::size_t{image.width} * image.height;
    // This is 1 for 8-bit samples and 2 for 16-bit. A 16-bit value is read by memcpy in machine
    // order and keeps its high byte, so 65535 becomes 255.
    const std::size_t sample_bytes = image.bit_depth / 8;
    for (std::size_t i = 0; i < pixels; ++i) {
        auto sample = [&](std::size_t channel) -> std::uint8_t {
            const std::uint8_t* at = image.rgba.data() + (i * image.channels + channel) * sample_bytes;
            if (sample_bytes == 1) return *at;
            std::uint16_t value;
            std::memcpy(&value, at, 2);
            return static_cast<std::uint8_t>(value >> 8);
        };
        bool color = image.channels >= 3;
        // Alpha is always the last channel. Gray-alpha (2) and RGBA (4) have one; gray (1) and RGB
        // (3) get 255, and gray is copied to all three colour bytes.
        bool alpha = image.channels == 2 || image.channels == 4;
        std::uint8_t* to = out.rgba.data() + i * 4;
        to[0] = sample(0);
        to[1] = color ? sample(1) : to[0];
        to[2] = color ? sample(2) : to[0];
        to[3] = alpha ? sample(image.channels - 1) : 255;
    }
    return out;
}

Result<Image> crop(const Image& image, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    // The bounds are added in 64 bits so x + width cannot wrap. Example: on a 100-wide image, x =
    // 90 with width 20 gives 110 and fails.
    if (width == 0 || height == 0 || std::uint64_t{x} + width > image.width || std::uint64_t{y} + height > image.height)
        return fail("The crop rectangle lies outside the image.");
    Image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t row = 0; row < height; ++row) {
        // Each output row is a straight copy of width * 4 bytes from the source row, starting x
        // pixels in.
        const auto* from = image.rgba.data() + (std::size_t{y + row} * image.width + x) * 4;
        std::memcpy(out.rgba.data() + std::size_t{row} * width * 4, from, std::size_t{width} * 4);
    }
    return out;
}

namespace {

bool holds_its_pixels(const Image& image) {
    // Example: a 3 x 2 RGB image of 16-bit samples must hold 3 * 2 * 3 * 2 = 36 bytes.
    bool known = (image.channels >= 1 && image.channels <= 4) && (image.bit_depth == 8 || image.bit_depth == 16);
    return known && image.width != 0 && image.height != 0 &&
           image.rgba.size() == std::size_t{image.width} * image.height * image.channels * (image.bit_depth / 8);
}

}  // namespace

Result<std::string> encode_jpeg(const Image& image, int quality) {
    if (quality < 1 || quality > 100) return fail("JPEG quality must lie from 1 to 100.");
    if (!holds_its_pixels(image)) return fail("The image has no pixels.");
    // The check above runs first because to_rgba8 indexes the buffer by channels and bit depth.
    if (image.channels != 4 || image.bit_depth != 8) return detail::encode_jpeg(to_rgba8(image), quality);
    return detail::encode_jpeg(image, quality);
}

Result<std::string> encode_png(const Image& image) {
    if (!holds_its_pixels(image)) return fail("The image has no pixels.");
    return detail::encode_png(image);
}

}  // namespace kelvaro::image
