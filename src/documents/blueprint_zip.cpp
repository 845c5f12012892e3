/*
 * Builds the Blueprint ZIP in the user's Downloads folder. It first picks an unused name there and
 * resolves the canonical storage root. replace_with_zip then writes blueprint.json, followed by
 * one entry per selected element. An element with a text data_url becomes an approved-media entry
 * decoded from that URL; any other element becomes a reference-images entry copied from a file
 * under the storage root. Both kinds share one set of used entry names, and the first failing
 * element abandons the whole package.
 */
#include "documents/blueprint_zip.h"

#include <array>
#include <set>

#include "documents/downloads_target.h"
#include "documents/export_names.h"
#include "documents/inline_image.h"
#include "documents/scene_exports.h"
#include "documents/stored_file.h"
#include "util/fs/read_file.h"
#include "util/json/write.h"
#include "util/text/ascii.h"

#include "documents/element_fields.h"

namespace kelvaro::documents {

namespace {

// Every check on the name and the image data runs before the name goes into used, so a refused
// element reserves nothing. Unlike reference files, a repeated name is an error, not a rename.
Result<void> add_approved_media(zip::Writer& writer, const nlohmann::json& element, const std::string& data_url,
                                std::set<std::string, std::less<>>& used) {
    const std::string* zip_name = text_member(element, "zip_name");
    if (!zip_name) return fail("Approved media ZIP name is missing.");
    constexpr std::string_view prefix = "approved-media/";
    if (!zip_name->starts_with(prefix)) return fail("Invalid approved media ZIP path.");
    std::string_view file = std::string_view(*zip_name).substr(prefix.size());
    // The allowed characters exclude '/', so the file must sit directly under approved-media/. Any
    // "..", even inside "a..png", is refused.
    if (file.empty() || file.find("..") != std::string_view::npos || has_invalid_export_filename_char(file))
        return fail("Invalid approved media filename.");
    // The declared type is matched against the name before the data is decoded. The name is
    // lowercased for the comparison, so "approved-media/Shot.PNG" passes when the type's extension
    // is "png".
    InlineImage type = inline_image_type(data_url);
    if (type.refusal == InlineRefusal::invalid_data) return fail("Approved media image data is invalid.");
    if (type.refusal == InlineRefusal::unsupported_type) return fail("Unsupported approved media type.");
    if (!text::ascii_lower(file).ends_with("." + std::string(type.extension)))
        return fail("Approved media name and image type differ.");
    InlineImage picture = decode_inline_image(data_url);
    if (picture.refusal == InlineRefusal::invalid_data) return fail("Approved media image data is invalid.");
    if (picture.refusal == InlineRefusal::bad_size) return fail("Approved media image size is invalid.");
    if (!used.insert(*zip_name).second) return fail("Duplicate approved media filename.");
    if (auto started = writer.start_entry(*zip_name); !started)
        return fail("Could not add approved media to ZIP: " + started.error());
    if (auto written = writer.write_entry(picture.bytes); !written)
        return fail("Could not write approved media: " + written.error());
    return {};
}

// Builds "reference-images/<category>-<label>.<ext>", with category and label sanitised and
// defaulting to "reference" and "image". check_stored_file must accept the path under root within
// kMaxStoredImageBytes, and its four messages cover the failure cases. The file's bytes are copied
// into the entry as they are.
Result<void> add_reference_file(zip::Writer& writer, const nlohmann::json& element, const std::filesystem::path& root,
                                std::set<std::string, std::less<>>& used, std::size_t counter) {
    const std::string* path = text_member(element, "path");
    if (!path) return fail("A selected reference image path is missing.");
    auto stored = TRY(check_stored_file(root, *path, kMaxStoredImageBytes,
                                        {"Could not read selected reference image: ",
                                         "A selected reference image is outside Kelvaro app storage.",
                                         "Could not inspect selected reference image: ",
                                         "A selected reference image has an invalid size."}));
    const std::string* category_text = text_member(element, "category");
    const std::string* label_text = text_member(element, "label");
    std::string category = sanitize_export_filename(category_text ? *category_text : "reference", "reference");
    std::string label = sanitize_export_filename(label_text ? *label_text : "image", "image");
    // The extension comes from the checked canonical path, lowercased; a file without one is named
    // "jpg".
    std::string extension = text::ascii_lower(extension_of(stored.canonical));
    if (extension.empty()) extension = "jpg";
    const std::string* kind = text_member(element, "kind");
    if (kind && *kind == "audio") {
        if (!is_one_of(extension, {"mp3", "wav", "m4a", "aac", "ogg", "flac"}))
            return fail("Choose an audio-only recording for guide audio export.");
    } else if (kind && *kind == "video") {
        if (!is_one_of(extension, {"mp4", "mov", "m4v", "mkv", "webm"})) return fail("Unsupported visual export format.");
    } else if (!is_one_of(extension, {"jpg", "png", "jpeg", "webp"})) {
        extension = "jpg";
    }
    std::string name = "reference-images/" + category + "-" + label + "." + extension;
    // On a name clash the element's 1-based position in the whole selected list is appended. For
    // example, the third element named hero/front becomes "reference-images/hero-front-3.jpg".
    if (!used.insert(name).second) {
        name = "reference-images/" + category + "-" + label + "-" + std::to_string(counter) + "." + extension;
        used.insert(name);
    }
    if (auto started = writer.start_entry(name); !started)
        return fail("Could not add a reference image to the ZIP: " + started.error());
    // The file is read only after its entry has been started, so a read failure ends the package
    // with an entry already begun.
    auto bytes = fs::read_whole_file(stored.canonical);
    if (!bytes) return fail("Could not read selected reference image: " + bytes.error());
    if (auto written = writer.write_entry(*bytes); !written)
        return fail("Could not write a reference image to the ZIP: " + written.error());
    return {};
}

}  // namespace

// The keys come out in the order filename, ok, path.
std::string answer_named_file(const std::string& filename, const std::filesystem::path& path) {
    json::Writer writer(json::Style::compact);
    writer.begin_object().key("filename").string(filename).key("ok").boolean(true).key("path").string(path.string());
    return writer.end_object().take();
}

// The steps run in a set order: open or create Downloads, choose the target, resolve the storage
// root, then write. The answer carries the final filename, which may carry the random suffix.
Result<std::string> export_blueprint_to_downloads(const App& app, const std::string& preferred_filename,
                                                  const nlohmann::json& blueprint,
                                                  const std::vector<nlohmann::json>& selected,
                                                  const fs::FileCalls& calls) {
    auto downloads = TRY(open_downloads_folder(app));
    auto target = unique_downloads_target(downloads, zip_file_name(preferred_filename, "Kelvaro-Blueprint.zip"),
                                          "Kelvaro-Blueprint");
    auto root = TRY(canonical_storage_root(app, "App data folder is unavailable: "));
    TRY(replace_with_zip(
        target.path, {"Could not create Blueprint ZIP: ", "Could not finalize Blueprint ZIP: ", "Could not save Blueprint ZIP: "},
        [&](zip::Writer& writer) -> Result<void> {
            // blueprint.json is always the first entry. It cannot clash with the other entries,
            // whose names all start with approved-media/ or reference-images/.
            if (auto started = writer.start_entry("blueprint.json"); !started)
                return fail("Could not start Blueprint ZIP: " + started.error());
            if (auto written = writer.write_entry(json::to_pretty(blueprint)); !written)
                return fail("Could not write Blueprint data: " + written.error());
            std::set<std::string, std::less<>> used;
            std::size_t counter = 0;
            for (const auto& element : selected) {
                // The counter is incremented before any use, so it is 1-based and counts
                // approved-media elements too.
                ++counter;
                // A data_url that is not text counts as absent, so such an element is handled as a
                // reference file.
                if (const std::string* data_url = text_member(element, "data_url"))
                    TRY(add_approved_media(writer, element, *data_url, used));
                else
                    TRY(add_reference_file(writer, element, root, used, counter));
            }
            return {};
        },
        calls));
    return answer_named_file(target.filename, target.path);
}

}  // namespace kelvaro::documents
