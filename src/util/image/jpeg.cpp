// JPEG through TurboJPEG.
#include <turbojpeg.h>

#include <memory>

#include "util/image/codecs.h"

namespace kelvaro::image::detail {

namespace {

// Owns a TurboJPEG handle and destroys it on every return path. A null handle from a failed init
// is allowed and is skipped.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
    // The message TurboJPEG recorded on this handle for its last failure, framed like the other
    // codecs' errors.
    std::string error() const { return std::string("JPEG: ") + tjGetErrorStr2(handle); }
};

struct Header {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
};

// Shared by jpeg_info and decode_jpeg, so both refuse the same broken headers. With a null handle
// from a failed init, it reports TurboJPEG's global error instead.
Result<Header> read_header(const TjHandle& tj, std::string_view bytes) {
    if (!tj.handle) return fail(std::string("JPEG: ") + tjGetErrorStr2(nullptr));
    Header header;
    if (tjDecompressHeader3(tj.handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<unsigned long>(bytes.size()), &header.width, &header.height,
                            &header.subsampling, &header.colorspace) != 0)
        return fail(tj.error());
    // A file that ends inside its header "succeeds" with no size.
    if (header.width <= 0 || header.height <= 0) return fail("JPEG: the header is incomplete.");
    return header;
}

}  // namespace

Result<ImageInfo> jpeg_info(std::string_view bytes) {
    TjHandle tj(tjInitDecompress());
    auto header = TRY(read_header(tj, bytes));
    return ImageInfo{Format::jpeg, static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height)};
}

Result<Image> decode_jpeg(std::string_view bytes, std::uint64_t max_pixels) {
    TjHandle tj(tjInitDecompress());
    auto header = TRY(read_header(tj, bytes));
    // The limit is checked before the RGBA buffer is sized. Example: 8000 x 8000 is 64,000,000
    // pixels, above the 50,000,000 default, so it fails without allocating 256 MB.
    TRY(check_pixels(static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height), max_pixels));
    Image out{static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(header.height), {}};
    out.rgba.resize(std::size_t{out.width} * out.height * 4);
    // Pitch 0 lets TurboJPEG use width times 4 bytes per row, which matches the buffer. Passing
    // the header's own size means no scaling.
    if (tjDecompress2(tj.handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<unsigned long>(bytes.size()), out.rgba.data(), header.width, 0, header.height,
                      TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0) {
        // A warning (a truncated or slightly damaged file) still yields the picture.
        if (tjGetErrorCode(tj.handle) != TJERR_WARNING) return fail(tj.error());
    }
    return out;
}

Result<std::string> encode_jpeg(const Image& image, int quality) {
    TjHandle tj(tjInitCompress());
    if (!tj.handle) return fail(std::string("JPEG: ") + tjGetErrorStr2(nullptr));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    int rc = tjCompress2(tj.handle, image.rgba.data(), static_cast<int>(image.width), 0, static_cast<int>(image.height),
                         TJPF_RGBA, &buffer, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    // TurboJPEG allocates the output. This owner frees it with tjFree both on the failure return
    // and after the copy into the string.
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(buffer, tjFree);
    if (rc != 0) return fail(tj.error());
    return std::string(reinterpret_cast<const char*>(buffer), size);
}

}  // namespace kelvaro::image::detail
