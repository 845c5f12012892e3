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

Result<Image> decode_png(std::string_view bytes, std::uint64_t max_pixels) {
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) return fail(reader.error());
    TRY(check_pixels(reader.image.width, reader.image.height, max_pixels));
    reader.image.format = PNG_FORMAT_RGBA;
    Image out{reader.image.width, reader.image.height, {}};
    out.rgba.resize(PNG_IMAGE_SIZE(reader.image));
    if (!png_image_finish_read(&reader.image, nullptr, out.rgba.data(), 0, nullptr)) return fail(reader.error());
    return out;
}

Result<std::string> encode_png(const Image& source) {
    PngReader writer;
    writer.image.width = source.width;
    writer.image.height = source.height;
    writer.image.format = PNG_FORMAT_RGBA;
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
