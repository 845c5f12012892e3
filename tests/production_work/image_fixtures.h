// Small images made on the fly for the reference-image tests: PNG and JPEG through the
// program's own encoders, WebP through libwebp, a PNG whose header claims a huge size, and the
// leading bytes of formats the program refuses.
#pragma once

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "util/image/image.h"

namespace kelvaro::test {

using Rgb = std::array<std::uint8_t, 3>;
inline constexpr Rgb kRed{220, 20, 20};
inline constexpr Rgb kGreen{20, 200, 40};
inline constexpr Rgb kBlue{20, 40, 220};

// colour(x, y) for every pixel; alpha 255.
inline image::Image make_image(std::uint32_t width, std::uint32_t height,
                               const std::function<Rgb(std::uint32_t, std::uint32_t)>& colour) {
    image::Image out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            Rgb c = colour(x, y);
            auto* p = &out.rgba[(std::size_t{y} * width + x) * 4];
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    return out;
}

inline image::Image plain(std::uint32_t width, std::uint32_t height, Rgb colour = kGreen) {
    return make_image(width, height, [&](auto, auto) { return colour; });
}

inline std::string png(const image::Image& picture) {
    auto bytes = image::encode_png(picture);
    if (!bytes) ADD_FAILURE() << bytes.error();
    return bytes ? *bytes : std::string();
}

inline std::string jpeg(const image::Image& picture) {
    auto bytes = image::encode_jpeg(picture, 90);
    if (!bytes) ADD_FAILURE() << bytes.error();
    return bytes ? *bytes : std::string();
}

inline std::string webp(const image::Image& picture) {
    std::uint8_t* output = nullptr;
    std::size_t size = WebPEncodeLosslessRGBA(picture.rgba.data(), static_cast<int>(picture.width),
                                              static_cast<int>(picture.height), static_cast<int>(picture.width * 4),
                                              &output);
    std::string bytes(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    if (size == 0) ADD_FAILURE() << "WebP encoding failed";
    return bytes;
}

inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string big_endian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG signature and a valid IHDR chunk claiming width x height RGBA pixels, then no data: a
// decoder that trusts the header would ask for width * height * 4 bytes.
inline std::string forged_png(std::uint32_t width, std::uint32_t height) {
    std::string ihdr = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    std::string out("\x89PNG\r\n\x1A\n", 8);
    out += big_endian(13) + ihdr + big_endian(crc32(ihdr));
    out += std::string(64, '\0');
    return out;
}

inline const std::string kGif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);

}  // namespace kelvaro::test
