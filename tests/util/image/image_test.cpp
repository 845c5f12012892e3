// Image codecs on pictures made at test time: exact PNG and lossless WebP round trips, JPEG
// within a tolerance, an animated WebP from ffmpeg, and forged headers that claim more pixels
// than the limit (refused before any pixel memory is taken).
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include <webp/encode.h>

#include "support/temp_home.h"
#include "util/image/data_url.h"
#include "util/image/image.h"

// environ is passed to posix_spawnp below, so ffmpeg runs with the test process's own environment.
extern char** environ;

namespace kelvaro::image {
namespace {

// Builds a width x height RGBA picture: red and green ramp from 0 to 255 across x and y, blue
// alternates 200/40 in a checkerboard, and alpha varies between 196 and 255. This gives both lossy
// and lossless codecs varied data to carry.
Image pattern(std::uint32_t width, std::uint32_t height) {
    Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            auto* p = &image.rgba[(std::size_t{y} * width + x) * 4];
            // Dividing by width-1 makes the last column exactly 255. For width 7, x = 6 gives
            // 6*255/6 = 255 and x = 3 gives 127. The guard keeps a one-pixel-wide image from
            // dividing by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<std::uint8_t>((x + y) % 2 ? 200 : 40);
            // (x*7 + y*3) % 60 lies in 0..59, so alpha never falls below 196 and differs from
            // pixel to pixel, which a lossless round trip must keep.
            p[3] = static_cast<std::uint8_t>(255 - (x * 7 + y * 3) % 60);
        }
    return image;
}

// Bitwise reflected CRC-32 with the polynomial that PNG chunks use. 0u - (crc & 1) is all ones
// when the low bit is set and zero otherwise, so the polynomial is XORed in without a branch. It
// starts from all ones and inverts at the end.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Writes value big-endian into four bytes that already exist at out[at..at+3]. operator[] does no
// bounds check, so the string must already be long enough.
void put_be32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

TEST(ImageCodecs, png_round_trips_exactly) {
    auto source = pattern(7, 5);
    auto png = encode_png(source);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(png) << png.error();
    auto info = read_image_info(*png);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->format, Format::png);
    EXPECT_EQ(info->width, 7u);
    EXPECT_EQ(info->height, 5u);
    auto decoded = decode_image(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 7u);
    // PNG is lossless, so every byte, alpha included, must come back unchanged.
    EXPECT_EQ(decoded->rgba, source.rgba);
}

TEST(ImageCodecs, jpeg_round_trips_within_tolerance_and_drops_alpha) {
    // Smooth ramps: JPEG keeps them close; per-pixel detail it would smooth away.
    auto source = pattern(32, 24);
    // Setting blue to 128 removes the checkerboard, leaving only the ramps (and alpha, which JPEG
    // drops).
    for (std::size_t i = 0; i < source.rgba.size(); i += 4) source.rgba[i + 2] = 128;
    for (auto& quality : {92, 60}) {
        auto jpeg = encode_jpeg(source, quality);
        ASSERT_TRUE(jpeg) << jpeg.error();
        EXPECT_EQ(sniff_format(*jpeg), Format::jpeg);
        auto decoded = decode_image(*jpeg);
        ASSERT_TRUE(decoded) << decoded.error();
        ASSERT_EQ(decoded->width, 32u);
        ASSERT_EQ(decoded->height, 24u);
        long total_error = 0;
        for (std::size_t i = 0; i < source.rgba.size(); i += 4) {
            for (int c = 0; c < 3; ++c) total_error += std::abs(decoded->rgba[i + c] - source.rgba[i + c]);
            // JPEG carries no alpha, so every decoded pixel must be opaque even though the source
            // alpha ranges from 196 to 255.
            EXPECT_EQ(decoded->rgba[i + 3], 255);
        }
        // This is the mean absolute error per colour sample. 32*24 = 768 pixels give 2304 samples,
        // so total_error must stay below 6*2304 = 13824.
        EXPECT_LT(total_error / static_cast<long>(source.rgba.size() / 4 * 3), 6) << "quality " << quality;
    }
    // Qualities 0 and 101 sit just outside the accepted values and must be refused.
    EXPECT_FALSE(encode_jpeg(source, 0));
    EXPECT_FALSE(encode_jpeg(source, 101));
}

TEST(ImageCodecs, lossless_webp_decodes_exactly) {
    auto source = pattern(9, 4);
    uint8_t* output = nullptr;
    // Encodes with libwebp directly; the row stride is 9 pixels * 4 bytes = 36. A returned size of
    // 0 means the encoder failed.
    size_t size = WebPEncodeLosslessRGBA(source.rgba.data(), 9, 4, 9 * 4, &output);
    ASSERT_GT(size, 0u);
    std::string webp(reinterpret_cast<const char*>(output), size);
    // The buffer belongs to libwebp and is released with WebPFree once it has been copied into the
    // string.
    WebPFree(output);
    auto info = read_image_info(webp);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->format, Format::webp);
    EXPECT_EQ(info->width, 9u);
    auto decoded = decode_image(webp);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->rgba, source.rgba);
}

TEST(ImageCodecs, animated_webp_gives_its_first_frame) {
    auto dir = test::make_temp_dir("webp");
    auto out = (dir / "anim.webp").string();
    // testsrc at 4 frames per second for one second gives four 48x32 frames, which libwebp_anim
    // packs into one animated WebP. -y overwrites any file already at out.
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=48x32:rate=4",
                                     "-t", "1", "-c:v", "libwebp_anim", "-loop", "0", "-y", out};
    std::vector<char*> argv;
    // posix_spawnp takes mutable char pointers, so the strings in args must outlive the spawn. The
    // list must end with nullptr.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    // A nonzero return means no child was started, so the test stops here.
    ASSERT_EQ(posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // Both an abnormal exit and a nonzero exit code fail the test before any file is read.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto bytes = test::read_file(out);
    // Only the first frame comes back, and its size must be the testsrc size.
    auto decoded = decode_image(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 48u);
    EXPECT_EQ(decoded->height, 32u);
}

TEST(ImageCodecs, forged_headers_over_the_limit_are_refused_before_decoding) {
    // PNG: an IHDR of 100000 x 100000 with a correct CRC.
    auto png = *encode_png(pattern(2, 2));
    // A PNG opens with an 8-byte signature, then IHDR's length at 8 and its type at 12. The width
    // sits at 16 and the height at 20, both big-endian.
    put_be32(png, 16, 100000);
    put_be32(png, 20, 100000);
    // IHDR's CRC at 29 covers the 4-byte type and the 13 data bytes, 17 bytes starting at offset
    // 12. Recomputing it means the refusal must come from the pixel count, not from a checksum.
    put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
    // JPEG: the frame header of a real file, patched to 60000 x 60000.
    auto jpeg = *encode_jpeg(pattern(8, 8), 90);
    auto sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After FF C0 come a 2-byte length and a 1-byte precision, so the height is at sof+5 and the
    // width at sof+7, each big-endian. 0xEA60 is 60000.
    jpeg[sof + 5] = jpeg[sof + 7] = static_cast<char>(0xEA);
    jpeg[sof + 6] = jpeg[sof + 8] = static_cast<char>(0x60);
    // WebP: a lossless header claiming 16384 x 16384.
    auto source = pattern(2, 2);
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessRGBA(source.rgba.data(), 2, 2, 8, &output);
    std::string webp(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    // In the RIFF container the first chunk's type sits at 12. VP8L marks a lossless stream, whose
    // header layout the patching below relies on.
    ASSERT_EQ(webp.substr(12, 4), "VP8L");
    webp[21] = static_cast<char>(0xFF);
    webp[22] = static_cast<char>(0xFF);
    webp[23] = static_cast<char>(0xFF);
    // After the chunk size (16) and the signature byte (20), a lossless header packs width-1 and
    // height-1 into 14 bits each. Setting bytes 21-23 and the low four bits of 24 fills all 28
    // bits, so both sizes read 16383 + 1 = 16384.
    webp[24] = static_cast<char>((webp[24] & 0xF0) | 0x0F);

    struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"png", png, "The image is too large: 100000 x 100000 pixels (at most 50000000)."},
        {"jpeg", jpeg, "The image is too large: 60000 x 60000 pixels (at most 50000000)."},
        {"webp", webp, "The image is too large: 16384 x 16384 pixels (at most 50000000)."},
    };
    // Each forged size exceeds the default limit of 50000000; 16384*16384 alone is 268435456. The
    // message must quote the size the header claims.
    for (const auto& c : cases) {
        auto decoded = decode_image(c.bytes);
        ASSERT_FALSE(decoded) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
    // The second argument lowers the limit: 10*10 = 100 pixels is one over 99, so even a genuine
    // image is refused.
    auto small_limit = decode_image(*encode_png(pattern(10, 10)), 99);
    ASSERT_FALSE(small_limit);
    EXPECT_EQ(small_limit.error(), "The image is too large: 10 x 10 pixels (at most 99).");
}

TEST(ImageCodecs, damaged_and_unknown_data_fail_with_the_codecs_message) {
    auto png = *encode_png(pattern(16, 16));
    // Half of a real PNG must fail inside the PNG decoder, whose messages carry the "PNG: "
    // prefix.
    auto truncated = decode_image(png.substr(0, png.size() / 2));
    ASSERT_FALSE(truncated);
    EXPECT_TRUE(truncated.error().starts_with("PNG: ")) << truncated.error();
    // FF D8 starts a JPEG, so these bytes are taken for JPEG and fail in that decoder rather than
    // as an unknown format.
    auto jpeg_header_only = decode_image("\xFF\xD8\xFF\xE0");
    ASSERT_FALSE(jpeg_header_only);
    EXPECT_TRUE(jpeg_header_only.error().starts_with("JPEG: ")) << jpeg_header_only.error();
    // Both decode_image and read_image_info give the same message for data in no supported format.
    EXPECT_EQ(decode_image("GIF89a").error(), "The image format is not supported.");
    EXPECT_EQ(read_image_info("hello").error(), "The image format is not supported.");
}

TEST(ImageCodecs, crop_copies_the_rectangle) {
    auto source = pattern(6, 5);
    // The arguments act as left, top, width and height: the loop below compares each pixel with
    // source pixel (x+2, y+1).
    auto part = crop(source, 2, 1, 3, 4);
    ASSERT_TRUE(part) << part.error();
    EXPECT_EQ(part->width, 3u);
    EXPECT_EQ(part->height, 4u);
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 3; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(part->rgba[(y * 3 + x) * 4 + c], source.rgba[((y + 1) * 6 + x + 2) * 4 + c]);
    // 4 + 3 = 7 passes the 6-pixel width and a zero width is refused, while a crop of the whole
    // image is allowed.
    EXPECT_FALSE(crop(source, 4, 0, 3, 1));
    EXPECT_FALSE(crop(source, 0, 0, 0, 1));
    EXPECT_TRUE(crop(source, 0, 0, 6, 5));
}

TEST(DataUrl, is_the_mime_type_and_padded_base64) {
    // Four bytes become eight base64 characters ending in "==" padding. Empty data leaves nothing
    // after the comma.
    EXPECT_EQ(data_url("image/png", "\x89PNG"), "data:image/png;base64,iVBORw==");
    EXPECT_EQ(data_url("image/jpeg", ""), "data:image/jpeg;base64,");
}

TEST(ImageCodecs, png_keeps_its_channels_and_bit_depth_when_asked) {
    struct {
        std::uint8_t channels;
        std::uint8_t bit_depth;
        char colour_type;  // PNG's IHDR colour type
    } cases[] = {{1, 8, 0}, {2, 8, 4}, {3, 8, 2}, {4, 8, 6}, {4, 16, 6}, {3, 16, 2}};
    for (const auto& c : cases) {
        // The buffer holds channels * bytes per sample for each pixel; for 4 channels at 16 bits
        // that is 5*3*4*2 = 120 bytes.
        Image source{5, 3, std::vector<std::uint8_t>(5 * 3 * c.channels * (c.bit_depth / 8))};
        source.channels = c.channels;
        source.bit_depth = c.bit_depth;
        // i*37 keeps only its low byte, giving a varied but repeatable fill.
        for (std::size_t i = 0; i < source.rgba.size(); ++i) source.rgba[i] = static_cast<std::uint8_t>(i * 37);
        auto png = encode_png(source);
        ASSERT_TRUE(png) << png.error();
        // In a PNG, byte 24 is IHDR's bit depth and byte 25 its colour type, so the written header
        // must match the requested format.
        EXPECT_EQ((*png)[25], c.colour_type) << int(c.channels);
        EXPECT_EQ(static_cast<unsigned char>((*png)[24]), c.bit_depth) << int(c.channels);
        // Decoding must report the same channel count and bit depth rather than converting to
        // 8-bit RGBA.
        auto kept = decode_png_keeping_format(*png);
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(kept->channels, c.channels);
        EXPECT_EQ(kept->bit_depth, c.bit_depth);
        if (c.bit_depth == 8) {
            EXPECT_EQ(kept->rgba, source.rgba) << int(c.channels);
        }
        // Any pixel format can still become a JPEG (alpha dropped) or plain RGBA.
        EXPECT_TRUE(encode_jpeg(*kept, 75)) << int(c.channels);
        // to_rgba8 yields 4 bytes per pixel: 5*3*4 = 60.
        EXPECT_EQ(to_rgba8(*kept).rgba.size(), 5u * 3 * 4);
    }
}

TEST(ImageCodecs, decodes_by_the_format_it_is_told) {
    auto png = *encode_png(pattern(4, 4));
    EXPECT_TRUE(decode_image_as(Format::png, png));
    // The told format is used instead of the bytes' own signature, so PNG data read as JPEG fails
    // in the JPEG decoder.
    auto as_jpeg = decode_image_as(Format::jpeg, png);
    ASSERT_FALSE(as_jpeg);
    // rfind at position 0 tests for the prefix.
    EXPECT_EQ(as_jpeg.error().rfind("JPEG: ", 0), 0u) << as_jpeg.error();
    EXPECT_FALSE(decode_image_as(Format::unknown, png));
}

}  // namespace
}  // namespace kelvaro::image
