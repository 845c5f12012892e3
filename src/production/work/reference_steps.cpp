/*
 * Shared steps for the reference-image commands: a picked file is read within a byte limit,
 * sniffed, restricted to PNG, JPEG or WebP and decoded to learn its size, and a file's bytes are
 * written atomically into the record's references folder. Refusal texts come from the caller, so
 * each command keeps its own wording.
 */
#include "production/work/reference_steps.h"

#include "account/storage_root.h"
#include "command/answer.h"
#include "production/work/image_limits.h"
#include "production/work/reference_folder.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/read_file.h"
#include "util/image/image.h"
#include "util/image/sniff.h"

namespace kelvaro::production_work {

namespace {

// Maps a sniffed format to the extension stored with the file; nullptr marks a format that was
// recognised but is not accepted, which read_picked_image turns into the unsupported text. The
// strings are literals, so PickedImage may keep the pointer.
const char* stored_extension(image::Format format) {
    switch (format) {
        case image::Format::png:
            return "png";
        case image::Format::jpeg:
            return "jpg";
        case image::Format::webp:
            return "webp";
        default:
            return nullptr;
    }
}

}  // namespace

Result<PickedImage> read_picked_image(const std::filesystem::path& source, std::size_t limit,
                                      const PickedImageTexts& texts) {
    auto read = fs::read_file_within(source, limit);
    if (!read) return fail("Could not read selected image: " + read.error());
    // A failed read carries the system's text, while a missing value from read_file_within and a
    // zero-byte file both count as too large.
    if (!*read || (*read)->empty()) return fail(std::string(texts.too_large));

    image::Format format = image::sniff_format(**read, image::AvifSignature::any_box_size);
    if (format == image::Format::unknown) return fail(std::string(texts.not_image));
    const char* extension = stored_extension(format);
    if (!extension) return fail(std::string(texts.unsupported));
    // Decoding only confirms the image and gives its dimensions; the bytes answered are the ones
    // read, not the decoded pixels.
    auto decoded = image::decode_image(**read, kReferenceMaxPixels);
    if (!decoded) return fail("Selected image could not be decoded.");
    if (decoded->width == 0 || decoded->height == 0) return fail(std::string(texts.no_size));
    return PickedImage{std::move(**read), extension, decoded->width, decoded->height};
}

Result<std::string> store_reference_file(const App& app, std::string_view area, std::string_view id,
                                         const std::string& invalid_id_text, std::string_view name,
                                         std::string_view bytes, std::string_view write_prefix) {
    std::filesystem::path root = TRY(account_storage_root(app));
    std::filesystem::path folder = TRY(make_reference_folder(root, area, id, invalid_id_text));
    std::filesystem::path file = folder / name;
    // The file's path joins folder and name as given; the write replaces any file already stored
    // under that name.
    if (auto written = fs::write_file_atomically(file, bytes); !written)
        return fail(std::string(write_prefix) + written.error());
    return answer_text(file.string());
}

}  // namespace kelvaro::production_work
