// What a JPEG's markers say before any pixel is decoded (ITU-T T.81 frame header, JFIF APP0,
// Exif APP1, ICC_PROFILE APP2, Adobe APP14): enough to tell whether its bytes can
// stand in a PDF as they are (DCTDecode) and look as a decoder that honours those markers shows
// them. Pure, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaro::image {

struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int precision = 0;   // bits per sample
    int components = 0;  // 1 gray, 3 colour, 4 CMYK/YCCK
    bool huffman = true;  // false: arithmetic coding (SOF9 and above)
    bool lossless = false;
    bool jfif = false;
    std::optional<int> adobe_transform;  // APP14 "Adobe": 0 none (RGB/CMYK), 1 YCbCr, 2 YCCK
    bool rgb_component_ids = false;      // components named 'R', 'G', 'B'
    bool exif = false;  // may turn or scale the picture as web engines show it
    bool icc_profile = false;
};

// The header of a JPEG up to its first scan; none when the bytes are not a well-formed JPEG.
std::optional<JpegHeader> read_jpeg_header(std::string_view bytes);

// An 8-bit, Huffman-coded, three-component YCbCr JPEG without Exif data or a colour profile: the kind a PDF reader decodes to the same RGB pixels as the program's decoders.
bool is_plain_ycbcr_jpeg(const JpegHeader& header);

}  // namespace kelvaro::image
