// Which pictures of a document print as stand-ins: the JPEG header rule and the rewrite of the
// document's image sources.
#include <gtest/gtest.h>

#include "documents/jpeg_stand_ins.h"
#include "util/base64.h"
#include "util/image/image.h"
#include "util/image/jpeg_header.h"

namespace kelvaro::documents {
namespace {

// Every channel of every pixel is set to 0x7F, and the image is encoded at quality 80; the width
// is cast before the multiplication, so 40 x 30 gives 4800 bytes in size_t arithmetic, and the
// encode result is dereferenced without a check.
std::string plain_jpeg(std::uint32_t width, std::uint32_t height) {
    image::Image picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0x7F);
    return *image::encode_jpeg(picture, 80);
}

// A marker segment put right after the start of image.
std::string with_segment(std::string jpeg, unsigned char marker, const std::string& body) {
    // The big-endian length counts the body plus its own two bytes, so a 12-byte body gives 0x00
    // 0x0E; offset 2 skips the two-byte start-of-image marker.
    std::string segment = {'\xFF', static_cast<char>(marker), static_cast<char>((body.size() + 2) >> 8),
                           static_cast<char>((body.size() + 2) & 0xFF)};
    jpeg.insert(2, segment + body);
    return jpeg;
}

TEST(JpegStandIns, only_plain_ycbcr_jpegs_pass_as_they_are) {
    const std::string plain = plain_jpeg(40, 30);
    struct {
        const char* name;
        std::string bytes;
        bool plain;
    } cases[] = {
        {"baseline JFIF", plain, true},
        {"Adobe YCbCr", with_segment(plain, 0xEE, std::string("Adobe\0d\0\0\0\0\x01", 12)), true},
        {"Adobe RGB", with_segment(plain, 0xEE, std::string("Adobe\0d\0\0\0\0\x00", 12)), false},
        {"Exif", with_segment(plain, 0xE1, std::string("Exif\0\0II*\0\x08\0\0\0", 14)), false},
        {"colour profile", with_segment(plain, 0xE2, std::string("ICC_PROFILE\0\x01\x01", 14)), false},
        {"cut before its scan", plain.substr(0, 200), false},
        {"not a JPEG", "\x89PNG\r\n\x1a\n", false},
    };
    // A picture counts as plain only when its header parses and passes the rule, so a cut file or
    // a PNG fails at read_jpeg_header.
    for (const auto& c : cases) {
        auto header = image::read_jpeg_header(c.bytes);
        EXPECT_EQ(header && image::is_plain_ycbcr_jpeg(*header), c.plain) << c.name;
    }
    // The header's size is read from the encoded frame, so it must match the 40 x 30 that
    // plain_jpeg was given.
    auto header = image::read_jpeg_header(plain);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 40u);
    EXPECT_EQ(header->height, 30u);
}

TEST(JpegStandIns, rewrites_jpeg_sources_and_leaves_everything_else) {
    const std::string photo = plain_jpeg(64, 48);
    const std::string url = "data:image/jpeg;base64," + base64::encode(photo);
    const std::string exif =
        "data:image/jpeg;base64," + base64::encode(with_segment(photo, 0xE1, std::string("Exif\0\0II*\0", 10)));
    // The same URL appears once as paragraph text and twice as an img source (once after an alt),
    // followed by an Exif version, a JPEG with bad base64 and a PNG.
    const std::string html = "<p>" + url + "</p><img src=\"" + url + "\"><img alt=\"\" src=\"" + url + "\"><img src=\"" +
                             exif + "\"><img src=\"data:image/jpeg;base64,@@\"><img src=\"data:image/png;base64,AA==\">";
    auto stand_ins = make_jpeg_stand_ins(html);
    ASSERT_EQ(stand_ins.photos.size(), 1u);  // one photo, shown twice
    EXPECT_EQ(stand_ins.photos[0].jpeg, photo);
    EXPECT_EQ(stand_ins.photos[0].width, 64u);
    EXPECT_EQ(stand_ins.marker.size(), 12u);
    const std::string& out = stand_ins.html;
    EXPECT_EQ(out.find("<p>" + url + "</p>"), 0u);  // text is not a source
    // Searching past "<p>" plus the URL finds no further copy, so both img sources were rewritten.
    EXPECT_EQ(out.find(url, 3 + url.size()), std::string::npos);  // both sources stand in
    std::size_t svg = out.find("src=\"data:image/svg+xml;base64,");
    ASSERT_NE(svg, std::string::npos);
    // Skipping the five characters of src=" leaves the whole SVG data URL, up to its closing
    // quote.
    const std::size_t start = svg + 5;
    const std::string stand_in = out.substr(start, out.find('"', start) - start);
    // The img with an alt attribute received the same SVG URL, so repeated showings of one photo
    // share a single replacement.
    EXPECT_NE(out.find("alt=\"\" src=\"" + stand_in + "\""), std::string::npos);
    auto svg_text = base64::decode(stand_in.substr(stand_in.find(',') + 1));
    ASSERT_TRUE(svg_text);
    // The SVG carries the photo's 64 x 48 size, so the page lays out the same box the JPEG would
    // fill.
    EXPECT_NE(svg_text->find("width=\"64\" height=\"48\""), std::string::npos);
    // The Exif JPEG, the undecodable one and the PNG are all left exactly as they were.
    EXPECT_NE(out.find(exif), std::string::npos);
    EXPECT_NE(out.find("data:image/jpeg;base64,@@"), std::string::npos);
    EXPECT_NE(out.find("data:image/png;base64,AA=="), std::string::npos);

    // A document whose only JPEG fails the rule collects no photos at all.
    EXPECT_TRUE(make_jpeg_stand_ins("<img src=\"" + exif + "\">").photos.empty());
}

}  // namespace
}  // namespace kelvaro::documents
