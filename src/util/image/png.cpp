// PNG through libpng's simplified API, which reports errors in the image record instead of
// jumping out of the caller (no setjmp across C++ frames).
#include <png.h>

#include <cstring>

#include "util/image/codecs.h"

namespace kelvaro::image::detail {

namespace {

// Frees libpng's state on every path.
struct PngReader {
    png_image image;
    PngReader() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngReader() { png_image_free(&image); }
    std::string error() const { return std::string("PNG: ") + image.message; }
};

}  // namespace

Result<ImageInfo> png_info(std::string_view bytes) {
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) return fail(reader.error());
    return ImageInfo{Format::png, reader.image.width, reader.image.height};
}

Result<Image> decode_png(std::string_view bytes, std::uint64_t max_pixels, bool keep_format) {
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) return fail(reader.error());
    TRY(check_pixels(reader.image.width, reader.image.height, max_pixels));
    // The file's own format with its palette expanded, or 8-bit RGBA.
    reader.image.format = keep_format ? (reader.image.format & ~png_uint_32{PNG_FORMAT_FLAG_COLORMAP}) : PNG_FORMAT_RGBA;
    Image out{reader.image.width, reader.image.height, {}};
    out.channels = static_cast<std::uint8_t>(PNG_IMAGE_SAMPLE_CHANNELS(reader.image.format));
    out.bit_depth = static_cast<std::uint8_t>(PNG_IMAGE_SAMPLE_COMPONENT_SIZE(reader.image.format) * 8);
    out.rgba.resize(PNG_IMAGE_SIZE(reader.image));
    if (!png_image_finish_read(&reader.image, nullptr, out.rgba.data(), 0, nullptr)) return fail(reader.error());
    return out;
}

Result<std::string> encode_png(const Image& source) {
    PngReader writer;
    writer.image.width = source.width;
    writer.image.height = source.height;
    png_uint_32 format = 0;
    if (source.channels >= 3) format |= PNG_FORMAT_FLAG_COLOR;
    if (source.channels == 2 || source.channels == 4) format |= PNG_FORMAT_FLAG_ALPHA;
    if (source.bit_depth == 16) format |= PNG_FORMAT_FLAG_LINEAR;
    writer.image.format = format;
    png_alloc_size_t size = 0;
    // First pass asks for the size, second writes.
    if (!png_image_write_to_memory(&writer.image, nullptr, &size, 0, source.rgba.data(), 0, nullptr))
        return fail(writer.error());
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&writer.image, out.data(), &size, 0, source.rgba.data(), 0, nullptr))
        return fail(writer.error());
    out.resize(size);
    return out;
}

}  // namespace kelvaro::image::detail
