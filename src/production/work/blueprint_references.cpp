/*
 * Checks and stores the reference images of a Blueprint through the shared reference helpers. A
 * Base64 image is checked only for an allowed filename and decodable data. A picked scene file
 * must pass an id and scene-number check, a path check, an image read with its size limit and a
 * 9:16 test before it is copied under a new name. Both paths end in store_reference_file with the
 * "blueprints" folder and the invalid-id text, and answer what it answers.
 */
#include "production/work/blueprint_references.h"

#include <filesystem>

#include <fmt/format.h>

#include "production/work/reference_folder.h"
#include "production/work/reference_steps.h"
#include "util/crypto/uuid.h"
#include "util/fs/path_text.h"

namespace kelvaro::production_work {

namespace {

namespace stdfs = std::filesystem;

// Given to store_reference_file as its refusal text for a bad Blueprint id.
constexpr const char* kInvalidBlueprintId = "Invalid Blueprint ID.";

// Takes each byte alone, so only non-empty ASCII letters, digits, '_' and '-' pass: "bp_01-A"
// passes, while "bp 01", "bp/01" and any non-ASCII name fail.
bool is_scene_blueprint_id(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

Result<std::string> save_blueprint_reference_image(const App& app, const std::string& blueprint_id,
                                                   const std::string& filename, const std::string& b64) {
    // The name is checked before the data is decoded, so a bad name fails without decoding the
    // data.
    if (!is_reference_filename(filename)) return fail("Invalid reference filename.");
    std::string bytes = TRY(decode_reference_data(b64));
    // Any bytes under any allowed name: the page saves what a job or a product gave it.
    return store_reference_file(app, "blueprints", blueprint_id, kInvalidBlueprintId, filename, bytes);
}

Result<std::string> import_blueprint_scene_reference(const App& app, const std::string& blueprint_id,
                                                     std::uint64_t scene_number, const std::string& source_path) {
    // Scenes run from 1 to 1000 inclusive; 0 or 1001 fails with the same text as a bad id.
    if (!is_scene_blueprint_id(blueprint_id) || scene_number < 1 || scene_number > 1000)
        return fail("Invalid Blueprint scene.");
    // Passing error makes is_regular_file report a failed status as false instead of throwing, so
    // a missing or unreachable path gets the "Choose an image file" message.
    std::error_code error;
    if (!fs::check_path_text(source_path) || !stdfs::is_regular_file(source_path, error))
        return fail("Choose an image file for this scene.");
    PickedImage picked = TRY(read_picked_image(source_path, kReferenceImageLimit,
                                               {.too_large = "Scene image must be 25 MB or less.",
                                                .not_image = "Selected file is not a supported image.",
                                                .unsupported = "Use a JPG, PNG, or WebP image.",
                                                .no_size = "Selected image has invalid dimensions."}));
    // Only the shape is tested here; the picked bytes are not cropped or re-encoded.
    if (!is_vertical_9_16(picked.width, picked.height))
        return fail("Scene reference must be a vertical 9:16 image. Crop it before upload.");

    // A new name on every import: earlier picks for the scene stay beside it.
    std::string name = fmt::format("scene_{:02}_uploaded_{}.{}", scene_number, crypto::new_uuid_v4(), picked.extension);
    // The name built above pads the scene to two digits: scene 7 with a PNG gives
    // scene_07_uploaded_<uuid>.png, while scene 123 keeps all three digits.
    return store_reference_file(app, "blueprints", blueprint_id, kInvalidBlueprintId, name, picked.bytes,
                                "Could not import selected image: ");
}

}  // namespace kelvaro::production_work
