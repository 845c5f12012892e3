// Reference images of a Blueprint, in <root>/blueprints/<blueprint id>/references: an image the
// page holds as Base64 (stored as it is), and a scene image the user picked (checked to be a
// vertical 9:16 PNG, JPEG or WebP and copied unchanged under a new name).
#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "account/storage_root.h"
#include "app/command/answer.h"
#include "production/work/handlers.h"
#include "production/work/image_limits.h"
#include "production/work/reference_folder.h"
#include "production/work/replace_file.h"
#include "util/crypto/uuid.h"
#include "util/fs/read_file.h"
#include "util/image/image.h"
#include "util/image/sniff.h"

namespace kelvaro::production_work {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kInvalidBlueprintId = "Invalid Blueprint ID.";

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

Result<std::string> save_blueprint_reference_image(const App& app, const Args& args) {
    std::string blueprint_id = TRY(args.text("blueprintId"));
    std::string filename = TRY(args.text("filename"));
    std::string b64 = TRY(args.text("b64"));

    if (!is_reference_filename(filename)) return fail("Invalid reference filename.");
    std::string bytes = TRY(decode_reference_data(b64));
    stdfs::path root = TRY(account_storage_root(app));
    stdfs::path folder = TRY(make_reference_folder(root, "blueprints", blueprint_id, kInvalidBlueprintId));
    // Any bytes under any allowed name: the page saves what a job or a product gave it.
    stdfs::path file = folder / filename;
    TRY(replace_with_bytes(file, bytes));
    return answer_text(file.string());
}

Result<std::string> import_blueprint_scene_reference(const App& app, const Args& args) {
    std::string blueprint_id = TRY(args.text("blueprintId"));
    std::uint64_t scene_number = TRY(args.u64("sceneNumber"));
    std::string source_path = TRY(args.text("sourcePath"));

    if (!is_scene_blueprint_id(blueprint_id) || scene_number < 1 || scene_number > 1000)
        return fail("Invalid Blueprint scene.");
    std::error_code error;
    if (!stdfs::is_regular_file(source_path, error)) return fail("Choose an image file for this scene.");
    auto read = fs::read_file_within(source_path, kReferenceImageLimit);
    if (!read) return fail("Could not read selected image: " + read.error());
    if (!*read || (*read)->empty()) return fail("Scene image must be 25 MB or less.");
    const std::string& bytes = **read;

    image::Format format = image::sniff_format(bytes, image::AvifSignature::any_box_size);
    const char* extension = format == image::Format::png    ? "png"
                            : format == image::Format::jpeg ? "jpg"
                            : format == image::Format::webp ? "webp"
                                                            : nullptr;
    if (format == image::Format::unknown) return fail("Selected file is not a supported image.");
    if (!extension) return fail("Use a JPG, PNG, or WebP image.");
    auto decoded = image::decode_image(bytes, kReferenceMaxPixels);
    if (!decoded) return fail("Selected image could not be decoded.");
    if (decoded->width == 0 || decoded->height == 0) return fail("Selected image has invalid dimensions.");
    if (!is_vertical_9_16(decoded->width, decoded->height))
        return fail("Scene reference must be a vertical 9:16 image. Crop it before upload.");

    stdfs::path root = TRY(account_storage_root(app));
    stdfs::path folder = TRY(make_reference_folder(root, "blueprints", blueprint_id, kInvalidBlueprintId));
    // A new name on every import: earlier picks for the scene stay beside it.
    stdfs::path file =
        folder / fmt::format("scene_{:02}_uploaded_{}.{}", scene_number, crypto::new_uuid_v4(), extension);
    if (auto written = replace_with_bytes(file, bytes); !written)
        return fail("Could not import selected image: " + written.error());
    return answer_text(file.string());
}

}  // namespace kelvaro::production_work
