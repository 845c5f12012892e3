/*
 * Identifies an image format from fixed signatures at the start of its bytes, trying them in order
 * and returning the first match. Only PNG, JPEG and WebP are given MIME types.
 */
#include "util/image/sniff.h"

namespace kelvaro::image {

namespace {

using namespace std::string_view_literals;

bool matches_at(std::string_view bytes, std::size_t offset, std::string_view signature) {
    // The size test comes first, so a short input is a non-match rather than an out-of-range
    // substr.
    return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

}  // namespace

Format sniff_format(std::string_view bytes, AvifSignature avif) {
    if (matches_at(bytes, 0, "\x89PNG\r\n\x1A\n"sv)) return Format::png;
    if (matches_at(bytes, 0, "\xFF\xD8\xFF"sv)) return Format::jpeg;
    // The four bytes between the two tags are not checked.
    if (matches_at(bytes, 0, "RIFF"sv) && matches_at(bytes, 8, "WEBP"sv)) return Format::webp;
    if (matches_at(bytes, 0, "GIF89a"sv) || matches_at(bytes, 0, "GIF87a"sv)) return Format::gif;
    if (matches_at(bytes, 0, "MM\x00\x2A"sv) || matches_at(bytes, 0, "II\x2A\x00"sv)) return Format::tiff;
    if (matches_at(bytes, 0, "DDS "sv)) return Format::dds;
    if (matches_at(bytes, 0, "BM"sv)) return Format::bmp;
    if (matches_at(bytes, 0, "\x00\x00\x01\x00"sv)) return Format::ico;
    if (matches_at(bytes, 0, "#?RADIANCE"sv)) return Format::hdr;
    // With the strict signature, the first two bytes of the box size must be zero; any_box_size
    // accepts any size.
    if ((avif == AvifSignature::any_box_size || matches_at(bytes, 0, "\x00\x00"sv)) && matches_at(bytes, 4, "ftypavif"sv))
        return Format::avif;
    if (matches_at(bytes, 0, "\x76\x2F\x31\x01"sv)) return Format::openexr;
    if (matches_at(bytes, 0, "qoif"sv)) return Format::qoi;
    // Two bytes suffice: 'P' followed by a digit from 1 to 7.
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return Format::pnm;
    if (matches_at(bytes, 0, "farbfeld"sv)) return Format::farbfeld;
    return Format::unknown;
}

std::string_view accepted_mime_type(Format format) {
    switch (format) {
    case Format::png: return "image/png";
    case Format::jpeg: return "image/jpeg";
    case Format::webp: return "image/webp";
    default: return {};
    }
}

}  // namespace kelvaro::image
