#include "util/image/upload_preview.h"

#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/image/sniff.h"

namespace kelvaro {

Result<std::string> preview_upload_image(const std::string& source_path) {
    constexpr const char* too_large = "Use JPG, PNG or WebP of 5 MB or less.";
    // A file over the limit is refused by its size, without being read into memory.
    auto bytes = TRY(fs::read_file_within(source_path, kUploadImageMaxBytes));
    if (!bytes || bytes->empty()) return fail(too_large);
    auto format = image::sniff_format(*bytes);
    if (format == image::Format::unknown) return fail("Invalid image.");
    auto mime_type = image::accepted_mime_type(format);
    if (mime_type.empty()) return fail("Use JPG, PNG or WebP.");
    return image::data_url(mime_type, *bytes);
}

}  // namespace kelvaro
