#include "documents/jpeg_stand_ins.h"

#include <unordered_map>

#include "platform/pdf/image_streams.h"
#include "util/base64.h"
#include "util/crypto/random.h"
#include "util/image/data_url.h"
#include "util/image/image.h"
#include "util/image/jpeg_header.h"

namespace kelvaro::documents {

namespace {

constexpr std::string_view kJpegSource = "src=\"data:image/jpeg;base64,";
// The 12 marker bytes fill the first four RGB pixels; the photo number fills the fifth.
constexpr std::size_t kMarkerBytes = 12;
// 2^24 = 16,777,216 numbers, the most that three bytes can hold.
constexpr std::size_t kMaxPhotos = 1u << 24;  // numbers travel in one pixel
// Not a gray, so the print keeps the stand-in in RGB.
constexpr unsigned char kFill[3] = {0x80, 0x90, 0xA0};

// The PNG is wrapped in an SVG sized to the photo with preserveAspectRatio="none", so the layout
// sees the photo's dimensions while the print holds only the 16 x 12 pixels. An encoding failure
// returns "", and the photo then keeps its JPEG.
std::string stand_in_source(std::string_view marker, std::size_t number, const StandInPhoto& photo) {
    image::Image png;
    png.width = kStandInWidth;
    png.height = kStandInHeight;
    png.channels = 3;
    std::string pixels = stand_in_pixels(marker, number);
    png.rgba.assign(pixels.begin(), pixels.end());
    auto encoded = image::encode_png(png);
    if (!encoded) return {};
    const std::string size = "width=\"" + std::to_string(photo.width) + "\" height=\"" + std::to_string(photo.height) + "\"";
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " +
                            size + "><image " + size + " preserveAspectRatio=\"none\" xlink:href=\"" +
                            image::data_url("image/png", *encoded) + "\"/></svg>";
    return image::data_url("image/svg+xml", svg);
}

}  // namespace

// Always 16 x 12 x 3 = 576 bytes: 12 marker bytes, 3 number bytes, then the fill repeated 187
// times. This lands exactly on 576 because 15 and 576 are both multiples of 3. Number 70000
// (0x011170) is stored as 0x01, 0x11, 0x70.
std::string stand_in_pixels(std::string_view marker, std::size_t number) {
    std::string pixels;
    pixels.reserve(kStandInWidth * kStandInHeight * 3);
    pixels.append(marker.substr(0, kMarkerBytes));
    pixels += static_cast<char>((number >> 16) & 0xFF);
    pixels += static_cast<char>((number >> 8) & 0xFF);
    pixels += static_cast<char>(number & 0xFF);
    while (pixels.size() < kStandInWidth * kStandInHeight * 3)
        pixels.append(reinterpret_cast<const char*>(kFill), sizeof kFill);
    return pixels;
}

JpegStandIns make_jpeg_stand_ins(std::string_view html) {
    JpegStandIns out;
    out.marker = crypto::random_bytes(kMarkerBytes);
    std::unordered_map<std::string_view, std::string> sources;  // Base64 text -> stand-in URL
    std::size_t copied = 0;
    // Each match resumes the search at its closing quote; an unterminated attribute stops the
    // scan, and the rest is copied unchanged.
    for (std::size_t at = html.find(kJpegSource); at != std::string_view::npos; at = html.find(kJpegSource, at)) {
        const std::size_t value = at + std::string_view("src=\"").size();
        const std::size_t text = at + kJpegSource.size();
        const std::size_t end = html.find('"', text);
        if (end == std::string_view::npos) break;
        at = end;
        std::string_view base64_text = html.substr(text, end - text);
        // Sources are keyed by their Base64 text, so a photo repeated in the document is decoded
        // once and gets one number. A refused source is cached as "" so it is not tried again.
        auto known = sources.find(base64_text);
        if (known == sources.end()) {
            std::string stand_in;
            auto bytes = base64::decode(base64_text);
            auto header = bytes ? image::read_jpeg_header(*bytes) : std::nullopt;
            if (header && image::is_plain_ycbcr_jpeg(*header) && out.photos.size() < kMaxPhotos) {
                StandInPhoto photo{std::move(bytes).value(), header->width, header->height};
                // The number is the index the photo will take, and it is only used when push_back
                // follows, so a failed encode leaves no gap in the numbering.
                stand_in = stand_in_source(out.marker, out.photos.size(), photo);
                if (!stand_in.empty()) out.photos.push_back(std::move(photo));
            }
            known = sources.emplace(base64_text, std::move(stand_in)).first;
        }
        if (known->second.empty()) continue;  // printed as it is
        out.html.append(html.substr(copied, value - copied));
        out.html += known->second;
        copied = end;
    }
    // When no photo was stood in, html is left empty and the caller prints the document it already
    // has.
    if (out.photos.empty()) {
        out.html.clear();
        return out;
    }
    out.html.append(html.substr(copied));
    return out;
}

Result<std::string> put_back_jpegs(std::string_view printed, const JpegStandIns& stand_ins) {
    using Kind = platform::ImageChoice::Kind;
    return platform::replace_images_with_jpegs(
        printed, kStandInWidth, kStandInHeight, [&](const platform::PrintedImage& image) -> platform::ImageChoice {
            // An image without three components or without the marker gets the default choice.
            if (image.components != 3 || !image.pixels.starts_with(stand_ins.marker)) return {};
            // Reads back the big-endian number written by stand_in_pixels.
            std::string_view number_bytes = image.pixels.substr(kMarkerBytes, 3);
            std::size_t number = (static_cast<std::size_t>(static_cast<unsigned char>(number_bytes[0])) << 16) |
                                 (static_cast<std::size_t>(static_cast<unsigned char>(number_bytes[1])) << 8) |
                                 static_cast<unsigned char>(number_bytes[2]);
            // Marked but not exactly as drawn: the print changed the stand-in, so trust none.
            if (number >= stand_ins.photos.size() || image.pixels != stand_in_pixels(stand_ins.marker, number))
                return {Kind::refuse, {}};
            const StandInPhoto& photo = stand_ins.photos[number];
            return {Kind::replace, {photo.jpeg, photo.width, photo.height}};
        });
}

}  // namespace kelvaro::documents
