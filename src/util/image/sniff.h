// Image formats recognised by the leading bytes of a file. Only the signature is looked at;
// nothing is decoded. Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro::image {

enum class Format {
    png,
    jpeg,
    webp,
    gif,
    tiff,
    dds,
    bmp,
    ico,
    hdr,
    avif,
    openexr,
    qoi,
    pnm,
    farbfeld,
    unknown,
};

// How an AVIF file is recognised: upload previews want 00 00 before the box size's low bytes;
// reference images accept any four bytes before "ftypavif".
enum class AvifSignature { zero_prefixed, any_box_size };

// The format whose signature begins `bytes`; a file shorter than a signature does not match it.
Format sniff_format(std::string_view bytes, AvifSignature avif = AvifSignature::zero_prefixed);

// "image/png", "image/jpeg" or "image/webp" for the three formats the program takes in; empty
// for every other format.
std::string_view accepted_mime_type(Format format);

}  // namespace kelvaro::image
