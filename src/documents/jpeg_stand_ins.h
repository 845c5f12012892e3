// Photos printed as their own JPEG bytes. The web engine's print encodes every picture again as
// deflated RGB, which is slow and many times the JPEG's size. So before printing, each JPEG
// <img> source (a "data:image/jpeg;base64," URL in a src attribute, of a plain YCbCr JPEG) becomes
// a stand-in of the same intrinsic size and aspect: an SVG holding a 16 x 12 PNG whose first row
// carries this document's random marker and the photo's number. After printing, each image of
// exactly those pixels is swapped for its photo's JPEG stream; the layout, the place and the
// clipping of every picture stay as printed. Pure apart from the random marker; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kelvaro::documents {

inline constexpr std::uint32_t kStandInWidth = 16;
inline constexpr std::uint32_t kStandInHeight = 12;

struct StandInPhoto {
    std::string jpeg;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct JpegStandIns {
    std::string html;                  // the document with stand-ins; empty when photos is
    std::vector<StandInPhoto> photos;  // by number; a photo used twice has one number
    std::string marker;                // 12 random bytes
};

JpegStandIns make_jpeg_stand_ins(std::string_view html);

// The stand-in's pixels as RGB rows (what the print holds for photo `number`).
std::string stand_in_pixels(std::string_view marker, std::size_t number);

// The printed PDF with every stand-in replaced by its photo's JPEG; a text when the file could
// not be taken apart or a marked image is not exactly a stand-in (print the photos instead).
Result<std::string> put_back_jpegs(std::string_view printed, const JpegStandIns& stand_ins);

}  // namespace kelvaro::documents
