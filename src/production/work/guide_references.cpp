/*
 * Stores a Production Guide's reference images through store_reference_file under the guide id.
 * Base64 from the page is checked by filename; avatar_, master_ and scene_ images at least 9:16
 * wide are cut to a centred full-height strip and re-encoded as JPEG, then stored under the name's
 * stem with .jpg. A picked file is read with a 5 MB limit, scenes must already be 9:16, and its
 * bytes are stored unchanged under a fresh name.
 */
#include "production/work/guide_references.h"

#include <filesystem>

#include "production/work/image_limits.h"
#include "production/work/reference_folder.h"
#include "production/work/reference_steps.h"
#include "production/work/uuid_text.h"
#include "util/crypto/uuid.h"
#include "util/image/image.h"

namespace kelvaro::production_work {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kInvalidGuideId = "Invalid Production Guide ID.";
// 5 * 1024 * 1024 = 5,242,880 bytes, the "5 MB" of the error text.
constexpr std::size_t kImportLimit = 5 * 1024 * 1024;
constexpr int kCutJpegQuality = 92;

// A prefix match only: scene_3.png is cut, my_scene.png is not.
bool is_cut_to_vertical(std::string_view filename) {
    return filename.starts_with("avatar_") || filename.starts_with("master_") || filename.starts_with("scene_");
}

// The received data, or its centred full-height 9:16 strip as a JPEG when the image is at least
// that wide (a narrower image stays as it came).
Result<std::string> vertical_reference(std::string bytes) {
    // Decoding is bounded by kReferenceMaxPixels.
    auto decoded = image::decode_image(bytes, kReferenceMaxPixels);
    if (!decoded) return fail("Could not decode reference image: " + decoded.error());
    auto strip = vertical_9_16_strip(decoded->width, decoded->height);
    // A narrower image keeps its original bytes, whatever their format, yet is still stored under
    // a .jpg name.
    if (!strip) return bytes;
    // For 1920x1080 the strip keeps all 1080 rows, starting at row 0, and is about 607 columns
    // wide, centred.
    auto cut = image::crop(*decoded, static_cast<std::uint32_t>(strip->x), 0, static_cast<std::uint32_t>(strip->width),
                           decoded->height);
    if (!cut) return fail("Could not encode 9:16 JPEG: " + cut.error());
    auto jpeg = image::encode_jpeg(*cut, kCutJpegQuality);
    if (!jpeg) return fail("Could not encode 9:16 JPEG: " + jpeg.error());
    return std::move(jpeg).value();
}

}  // namespace

Result<std::string> save_production_guide_reference_image(const App& app, const std::string& production_guide_id,
                                                          const std::string& filename, const std::string& b64) {
    if (!is_reference_filename(filename)) return fail("Invalid reference filename.");
    std::string bytes = TRY(decode_reference_data(b64));
    // Only the prefixed names are decoded and cut; any other reference is stored as decoded from
    // Base64.
    if (is_cut_to_vertical(filename)) bytes = TRY(vertical_reference(std::move(bytes)));

    // Always under a .jpg name, whatever the data is: the page shows these as JPEG references.
    std::string stored_name = file_stem(filename).value_or("reference") + ".jpg";
    return store_reference_file(app, "production-guides", production_guide_id, kInvalidGuideId, stored_name, bytes);
}

Result<std::string> import_production_guide_reference(const App& app, const std::string& production_guide_id,
                                                      const std::string& kind,
                                                      std::optional<std::uint64_t> scene_number,
                                                      const std::string& source_path) {
    // The guide id must look like a UUID and kind must be exactly one of the three values,
    // otherwise nothing is read.
    if (!is_uuid_text(production_guide_id) || (kind != "scene" && kind != "master" && kind != "avatar"))
        return fail("Invalid guide reference.");
    PickedImage picked = TRY(read_picked_image(source_path, kImportLimit,
                                               {.too_large = "Use an image of 5 MB or less.",
                                                .not_image = "Choose a JPG, PNG, or WebP image.",
                                                .unsupported = "Choose a JPG, PNG, or WebP image.",
                                                .no_size = "Invalid image dimensions."}));
    // Master and avatar images may have any shape; a scene must already be vertical.
    if (kind == "scene" && !is_vertical_9_16(picked.width, picked.height))
        return fail("Crop the scene reference to vertical 9:16 before upload.");

    // Example: a PNG picked as scene 4 gives scene_4_uploaded_<new uuid>.png; a missing scene
    // number gives 0. The extension comes from read_picked_image, and the fresh UUID keeps
    // repeated imports from overwriting each other.
    std::string name = kind + "_" + std::to_string(scene_number.value_or(0)) + "_uploaded_" + crypto::new_uuid_v4() +
                       "." + picked.extension;
    return store_reference_file(app, "production-guides", production_guide_id, kInvalidGuideId, name, picked.bytes);
}

}  // namespace kelvaro::production_work
