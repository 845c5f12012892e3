// WebP through libwebp; an animation gives its first frame (through the demuxer).
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "util/image/codecs.h"

namespace kelvaro::image::detail {

namespace {

// Lets unique_ptr delete the animation decoder with WebPAnimDecoderDelete on every return path of
// decode_webp, including the failures after it is made.
struct AnimDecoderFree {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Reads only the bitstream header (size and animation flag) with WebPGetFeatures. Any status other
// than OK becomes the one header error that both webp_info and decode_webp return.
Result<WebPBitstreamFeatures> features(std::string_view bytes) {
    WebPBitstreamFeatures result;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &result) != VP8_STATUS_OK)
        return fail("WebP: the header is not valid.");
    return result;
}

}  // namespace

// Gives the header's size without decoding any pixels; for an animation that is the canvas size.
Result<ImageInfo> webp_info(std::string_view bytes) {
    auto header = TRY(features(bytes));
    return ImageInfo{Format::webp, static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height)};
}

Result<Image> decode_webp(std::string_view bytes, std::uint64_t max_pixels) {
    auto header = TRY(features(bytes));
    // For an animation the header's size is the canvas size, which the first frame fills.
    TRY(check_pixels(static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height), max_pixels));
    Image out{static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height), {}};
    // The size_t cast widens the product before multiplying; for example, 100 × 50 gives a buffer
    // of 20,000 bytes.
    out.rgba.resize(std::size_t{out.width} * out.height * 4);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // A still image is decoded straight into out.rgba with a row stride of width × 4 bytes; a null
    // return from libwebp is the failure.
    if (!header.has_animation) {
        if (!WebPDecodeRGBAInto(data, bytes.size(), out.rgba.data(), out.rgba.size(), static_cast<int>(out.width) * 4))
            return fail("WebP: the image data is not valid.");
        return out;
    }
    WebPData webp_data{data, bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA mode makes the demuxer's frames use the same byte layout as out.rgba.
    options.color_mode = MODE_RGBA;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderFree> decoder(WebPAnimDecoderNew(&webp_data, &options));
    if (!decoder) return fail("WebP: the animation is not valid.");
    WebPAnimInfo info;
    // The copy below takes exactly out.rgba.size() bytes from the frame, so an animation whose
    // canvas differs from the header's size is refused here.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != out.width || info.canvas_height != out.height)
        return fail("WebP: the animation is not valid.");
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // The frame buffer belongs to the decoder, so it is copied into out before the decoder is
    // deleted on return; the timestamp is not used.
    if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) return fail("WebP: the first frame is not valid.");
    std::memcpy(out.rgba.data(), frame, out.rgba.size());
    return out;
}

}  // namespace kelvaro::image::detail
