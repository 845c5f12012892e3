/*
 * Three exports that read from the account storage. The scene ZIP first validates every selected
 * element and reads each file into memory: the file must be stored in the account storage within
 * the size limit, and its ZIP name must start with "scenes/" and be free of "..", invalid
 * characters and duplicates. Only then is the destination folder checked, and the entries are
 * written in selection order. The reference image is decoded, composited onto white and re-encoded
 * as a JPEG at quality 92. The workspace is a new UUID-named folder under "downloads" in the
 * storage root.
 */
#include "documents/scene_exports.h"

#include <set>

#include "account/storage_root.h"
#include "documents/export_names.h"
#include "documents/stored_file.h"
#include "util/crypto/uuid.h"
#include "util/fs/containment.h"
#include "util/fs/create_dirs.h"
#include "util/fs/path_text.h"
#include "util/fs/read_file.h"
#include "util/image/image.h"
#include "util/image/limits.h"
#include "util/json/write.h"
#include "util/text/ascii.h"
#include "util/text/white_space.h"

#include "documents/element_fields.h"

namespace kelvaro::documents {

namespace {

struct SceneEntry {
    std::string name;
    std::string bytes;
};

// JPEG has no transparency: what shows through is white, as on the page.
void composite_on_white(image::Image& picture) {
    // The loop stops at the last whole pixel, so trailing bytes are left alone. Each channel
    // becomes (c·a + 255·(255−a) + 127) / 255, rounded to nearest. Example: black at alpha 128
    // gives (0 + 32385 + 127) / 255 = 127. Alpha 255 keeps c unchanged, and alpha 0 gives 255.
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
        unsigned alpha = picture.rgba[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            picture.rgba[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * alpha + 255 * (255 - alpha) + 127) / 255);
        picture.rgba[i + 3] = 255;
    }
}

}  // namespace

Result<std::string> export_scene_images_zip(const App& app, const std::string& target_path,
                                            const std::vector<nlohmann::json>& selected, const fs::FileCalls& calls) {
    // An empty selection fails before the storage root is even resolved.
    if (selected.empty()) return fail("There are no selected scene images to export.");
    auto root = TRY(canonical_storage_root(app, "App storage unavailable: "));
    std::vector<SceneEntry> entries;
    std::set<std::string, std::less<>> names;
    for (const auto& element : selected) {
        const std::string* path = text_member(element, "path");
        if (!path) return fail("A scene image path is missing.");
        // The inspect text is empty, so a failed stat reports only the system's error text.
        auto stored = TRY(check_stored_file(root, *path, kMaxStoredImageBytes,
                                            {"Scene image unavailable: ", "The scene image is outside app storage.", "",
                                             "Invalid scene image size."}));
        const std::string* zip_path = text_member(element, "zip_path");
        if (!zip_path) return fail("Scene ZIP filename is missing.");
        // ".." is refused anywhere in the name, even inside a single component such as "a..b".
        if (!zip_path->starts_with("scenes/") || zip_path->find("..") != std::string::npos ||
            has_invalid_zip_entry_char(*zip_path))
            return fail("Invalid scene ZIP filename.");
        // Each ZIP name may appear only once; the second occurrence fails the whole export.
        if (!names.insert(*zip_path).second) return fail("Duplicate scene ZIP filename.");
        // Every image is read before the target is touched, so a missing or unreadable file leaves
        // any existing ZIP in place.
        auto bytes = TRY(fs::read_whole_file(stored.canonical));
        entries.push_back({*zip_path, std::move(bytes)});
    }
    // The zip extension is applied first. A bare file name has an empty parent and is refused
    // here, rather than being written to the working directory.
    std::filesystem::path target = with_extension(std::filesystem::path(target_path), "zip");
    if (target.parent_path().empty()) return fail("Choose a valid ZIP location.");
    std::error_code error;
    const std::filesystem::path folder = target.parent_path();
    // The folder must already exist; this export never creates it.
    if (!fs::check_path_text(folder.native()) || !std::filesystem::is_directory(folder, error))
        return fail("The ZIP destination folder does not exist.");
    TRY(replace_with_zip(
        target, {"Could not create scene images ZIP: ", "", ""},
        [&](zip::Writer& writer) -> Result<void> {
            for (const auto& entry : entries) {
                TRY(writer.start_entry(entry.name));
                TRY(writer.write_entry(entry.bytes));
            }
            return {};
        },
        calls));
    return answer_ok_path(target);
}

Result<std::string> download_reference_image(const App& app, const std::string& source_path,
                                             const std::string& target_path) {
    auto root = TRY(canonical_storage_root(app, ""));
    auto source = TRY(fs::make_canonical(source_path));
    // The source is canonicalised before the containment check, so a link leading out of storage
    // is refused.
    if (!fs::is_within(source, root)) return fail("Invalid local image path.");
    // Surrounding white space is trimmed, and a path that is blank after trimming is refused.
    std::filesystem::path target(std::string(text::trim_white_space(target_path)));
    if (target.empty()) return fail("Choose where to save the image.");
    target = with_extension(std::move(target), "jpg");
    TRY(create_selected_folder(target));
    // The type is judged by the lowercased extension only, after the target folder has already
    // been created.
    std::string ext = text::ascii_lower(extension_of(source));
    if (ext != "jpg" && ext != "jpeg" && ext != "png" && ext != "webp")
        return fail("Could not decode reference image: the file type is not JPEG, PNG or WebP");
    auto bytes = fs::read_whole_file(source);
    if (!bytes) return fail("Could not decode reference image: " + bytes.error());
    // kReferenceMaxPixels bounds the size of the decoded picture.
    auto picture = image::decode_image(*bytes, image::kReferenceMaxPixels);
    if (!picture) return fail("Could not decode reference image: " + picture.error());
    composite_on_white(*picture);
    // The JPEG is encoded at quality 92.
    auto jpeg = image::encode_jpeg(*picture, 92);
    if (!jpeg) return fail("Could not encode JPEG image: " + jpeg.error());
    TRY(save_export_file(target, *jpeg, "Could not save image: "));
    return answer_ok_path(target);
}

Result<std::string> create_download_workspace(const App& app) {
    auto root = TRY(account_storage_root(app));
    // A fresh UUID makes each workspace a new folder; create_dir_all also creates "downloads" when
    // it is missing.
    std::filesystem::path folder = root / "downloads" / crypto::new_uuid_v4();
    TRY(fs::create_dir_all(folder));
    std::string out;
    // The path is answered as a quoted, escaped JSON string.
    json::append_string(out, folder.string());
    return out;
}

}  // namespace kelvaro::documents
