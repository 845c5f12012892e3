/*
 * Walks a JPEG's marker segments from the start-of-image bytes to the first scan, collecting the
 * frame parameters and which APP segments are present. From these it judges whether the file is a
 * plain YCbCr JPEG. read_jpeg_header rejects anything it cannot walk cleanly, and
 * is_plain_ycbcr_jpeg only reads that result.
 */
#include "util/image/jpeg_header.h"

namespace kelvaro::image {

namespace {

// Reads a big-endian 16-bit value at `at`. The caller ensures both bytes exist.
std::uint32_t be16(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 8) |
           static_cast<unsigned char>(bytes[at + 1]);
}

}  // namespace

std::optional<JpegHeader> read_jpeg_header(std::string_view bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    JpegHeader header;
    bool framed = false;
    std::size_t at = 2;
    // Each pass needs a marker and its two-byte length, which is four bytes from `at`.
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
        unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        // These markers carry no length field, so meeting one before the first scan ends the walk
        // as malformed.
        if (marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) return std::nullopt;
        std::size_t length = be16(bytes, at + 2);
        // The length counts its own two bytes, so a length below 2, or a segment running past the
        // end, is refused.
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        std::string_view body = bytes.substr(at + 4, length - 2);
        if (marker == 0xDA) return framed ? std::optional<JpegHeader>(header) : std::nullopt;  // first scan
        // Example: 0xC2 counts as a frame with huffman true and lossless false, while 0xC9 is a
        // frame with huffman false.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (framed || body.size() < 6) return std::nullopt;
            header.precision = static_cast<unsigned char>(body[0]);
            header.height = be16(body, 1);
            header.width = be16(body, 3);
            header.components = static_cast<unsigned char>(body[5]);
            // Three bytes per component must follow, which also guarantees that body[12] exists
            // when the ids are read below.
            if (body.size() < 6 + 3 * static_cast<std::size_t>(header.components)) return std::nullopt;
            header.huffman = marker < 0xC8;
            header.lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
            if (header.components == 3)
                header.rgb_component_ids = body[6] == 'R' && body[9] == 'G' && body[12] == 'B';
            framed = true;
        } else if (marker == 0xE0 && body.starts_with(std::string_view("JFIF\0", 5))) {
            header.jfif = true;
        } else if (marker == 0xE1 && body.starts_with(std::string_view("Exif\0\0", 6))) {
            header.exif = true;
        } else if (marker == 0xE2 && body.starts_with(std::string_view("ICC_PROFILE\0", 12))) {
            header.icc_profile = true;
        } else if (marker == 0xEE && body.size() >= 12 && body.starts_with("Adobe")) {
            header.adobe_transform = static_cast<unsigned char>(body[11]);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

bool is_plain_ycbcr_jpeg(const JpegHeader& header) {
    if (header.precision != 8 || header.components != 3 || !header.huffman || header.lossless) return false;
    if (header.width == 0 || header.height == 0 || header.exif || header.icc_profile) return false;
    // Decoders agree on YCbCr when the Adobe marker says so, or when nothing says otherwise.
    if (header.adobe_transform) return *header.adobe_transform == 1;
    return !header.rgb_component_ids;
}

}  // namespace kelvaro::image
