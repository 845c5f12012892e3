/*
 * Copies a production guide's media into a staging CapCut project's Media folder and records each
 * file as a material entry in meta. collect_guide_images gathers reference images, the master
 * visual, selected avatars and graphic sources, each with its output name. add_guide_images
 * decodes, re-encodes and writes them after a containment check. add_full_recordings copies the
 * review source recordings, and add_original_references copies per-scene original clips and
 * returns the scene-to-file map. The first failing item stops the work, and files already written
 * stay in staging.
 */
#include "capcut/project/guide_media.h"

#include "capcut/prep/local_asset.h"
#include "capcut/project/material_entry.h"
#include "capcut/project/media_import.h"
#include "capcut/project/media_probe.h"
#include "capcut/project/scene_instructions.h"
#include "production/work/image_limits.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/containment.h"
#include "util/fs/copy_bytes.h"
#include "util/fs/read_file.h"
#include "util/image/image.h"
#include "util/json/member.h"
#include "util/text/utf8.h"

namespace kelvaro::capcut {

namespace {

// Null when extra_fields has no scene_workspace or that object lacks the key as an object.
const nlohmann::json* workspace_member(const LocalProductionGuide& guide, const char* key) {
    auto workspace = guide.extra_fields.find("scene_workspace");
    if (workspace == guide.extra_fields.end()) return nullptr;
    return json::object_member(workspace->second, key);
}

// The format comes from the extension alone; anything else is passed to the decoder as unknown.
image::Format format_of(const std::filesystem::path& path) {
    auto extension = lower_extension(path);
    if (extension == "png") return image::Format::png;
    if (extension == "jpg" || extension == "jpeg") return image::Format::jpeg;
    if (extension == "webp") return image::Format::webp;
    return image::Format::unknown;
}

// The path is made canonical before the containment check, so links and ".." are resolved before
// comparing with storage_root.
Result<void> write_guide_image(const GuideImage& item, const App&, const MediaTarget& target, nlohmann::json& meta) {
    auto path = TRY(json::required_text(item.source, "path", "Reference file missing"));
    auto canonical = TRY(fs::make_canonical(path));
    if (!fs::is_within(canonical, target.storage_root)) return fail("Reference image is outside this account's files.");
    auto bytes = TRY(fs::read_whole_file(canonical));
    auto format = format_of(canonical);
    // The output name picks the encoding. Only the "_GRAPHIC_SOURCE.png" names from
    // collect_guide_images end in ".png".
    bool as_png = item.file_name.ends_with(".png");
    // A graphic source stays a PNG of its own pixel format (an alpha channel stays); the other
    // images become RGB JPEGs, any alpha dropped.
    auto decoded = as_png && format == image::Format::png
                       ? image::decode_png_keeping_format(bytes, production_work::kReferenceMaxPixels)
                       : image::decode_image_as(format, bytes, production_work::kReferenceMaxPixels);
    if (!decoded) return std::move(decoded).take_error();
    // JPEG output uses quality 75.
    auto encoded = as_png ? image::encode_png(*decoded) : image::encode_jpeg(*decoded, 75);
    if (!encoded) return std::move(encoded).take_error();
    TRY(fs::write_file_atomically(target.staging_project / "Media" / item.file_name, *encoded));
    MaterialEntry entry;
    entry.kind = MaterialKind::photo;
    entry.file_name = item.file_name;
    entry.project_folder = target.project_folder;
    // The material size is the decoded image's size, not any size stored in the source record.
    entry.width = decoded->width;
    entry.height = decoded->height;
    add_material_entry(meta, material_entry(entry));
    return {};
}

}  // namespace

Result<std::vector<GuideImage>> collect_guide_images(const LocalProductionGuide& guide, const App& app) {
    std::vector<GuideImage> images;
    // Without a references object only the workspace graphic sources below are collected.
    if (guide.references && guide.references->is_object()) {
        const auto& references = *guide.references;
        auto stale = json::object_member(references, "scene_stale");
        auto choices = json::object_member(references, "scene_choices");
        if (auto scenes = json::array_member(references, "scene_images")) {
            for (const auto& element : *scenes) {
                auto* number = json::member(element, "scene_number");
                // A bad scene_number fails the whole collection, while a missing path (checked
                // after the skips) only skips the element.
                if (!number || !is_non_negative_integer(*number)) return fail("Reference scene missing");
                auto n = std::to_string(number->get<std::uint64_t>());
                // stale and choices are keyed by the decimal scene text, for example "3" for scene
                // 3.
                if (stale && json::member_is(*stale, n, true)) continue;
                if (choices && json::member_is(*choices, n, "skip")) continue;
                if (!json::text_member(element, "path")) continue;
                images.push_back({"S" + padded_number(number->get<std::uint64_t>()) + "_REFERENCE.jpg", element});
            }
        }
        auto master = json::object_member(references, "master_visual");
        auto master_choice = json::text_member(references, "master_choice");
        // The master visual is skipped when master_choice is "skip" or when it has no path.
        if (master && !(master_choice && *master_choice == "skip") && json::text_member(*master, "path"))
            images.push_back({"MASTER_VISUAL.jpg", *master});
        if (auto avatars = json::object_member(references, "cast_avatars")) {
            // position counts every avatar in the object's key order, selected or not. With
            // avatars a (not kelvaro_avatar) and b (selected kelvaro_avatar), b gets number 2.
            std::uint64_t position = 0;
            for (const auto& [name, avatar] : avatars->items()) {
                ++position;
                auto mode = json::text_member(avatar, "mode");
                auto selected = json::object_member(avatar, "selected");
                if (mode && *mode == "kelvaro_avatar" && selected && json::text_member(*selected, "path"))
                    images.push_back({"SELECTED_AVATAR_" + padded_number(position) + ".jpg", *selected});
            }
        }
    }
    if (auto visuals = workspace_member(guide, "visuals")) {
        for (const auto& [name, visual] : visuals->items()) {
            // Names that give no scene number, and visuals without asset_uuid, are skipped; a
            // failing asset load stops everything.
            auto scene = scene_number_of(name);
            auto asset_id = json::text_member(visual, "asset_uuid");
            if (!scene || !asset_id) continue;
            auto record = TRY(load_local_asset(app, *asset_id));
            // The asset record itself becomes the source, so its "path" is the file
            // write_guide_image reads.
            if (json::member_is(record, "has_image", true))
                images.push_back({"S" + padded_number(*scene) + "_GRAPHIC_SOURCE.png", std::move(record)});
        }
    }
    return images;
}

Result<void> add_guide_images(const LocalProductionGuide& guide, const App& app, const MediaTarget& target,
                              nlohmann::json& meta) {
    // Every image is collected before any is written, so a bad reference scene fails before a file
    // is written.
    for (const auto& item : TRY(collect_guide_images(guide, app))) TRY(write_guide_image(item, app, target, meta));
    return {};
}

Result<void> add_full_recordings(const nlohmann::json& scene_instructions, const App& app, const MediaTarget& target,
                                 nlohmann::json& meta) {
    // No list means nothing to add; non-string ids are skipped.
    auto ids = json::array_member(scene_instructions, "review_source_ids");
    if (!ids) return {};
    for (const auto& id : *ids) {
        if (!id.is_string()) continue;
        const auto& asset_id = id.get_ref<const std::string&>();
        auto record = TRY(load_local_asset(app, asset_id));
        std::filesystem::path source(TRY(json::required_text(record, "path", "Recording source path missing")));
        auto name = source.filename().native();
        auto dot = name.rfind('.');
        // "take.webm" gives "webm", while ".hidden", "take." and "take" give an empty extension
        // and so "mp4".
        std::string extension = dot == std::string::npos || dot == 0 || dot + 1 == name.size() ? "" : name.substr(dot + 1);
        // An extension that is not valid UTF-8 also falls back to "mp4".
        if (extension.empty() || text::utf8_repair(extension) != extension) extension = "mp4";
        // The name uses the id's first 12 characters; the copy below replaces any existing file of
        // that name.
        auto file_name = "FULL_RECORDING_" + asset_id.substr(0, 12) + "." + extension;
        auto copied = fs::copy_file_bytes(source, target.staging_project / "Media" / file_name, fs::CopyMode::replace);
        if (!copied) return fail("Could not preserve full recording: " + copied.error());
        MaterialEntry entry;
        entry.kind = MaterialKind::full_recording;
        entry.file_name = file_name;
        entry.project_folder = target.project_folder;
        auto duration = json::number_member(record, "duration_seconds");
        // A record without a duration gets 0 microseconds.
        entry.duration_micros = duration ? seconds_to_micros(*duration) : 0;
        // Width and height are copied as stored, JSON null when absent.
        entry.width = json::member_or_null(record, "width");
        entry.height = json::member_or_null(record, "height");
        entry.has_video = json::member_is(record, "has_video", true);
        add_material_entry(meta, material_entry(entry));
    }
    return {};
}

Result<OriginalReferenceMap> add_original_references(const LocalProductionGuide& guide, const App& app,
                                                     const MediaTarget& target, nlohmann::json& meta) {
    OriginalReferenceMap originals;
    auto references = workspace_member(guide, "original_references");
    if (!references) return originals;
    for (const auto& [name, reference] : references->items()) {
        auto scene = scene_number_of(name);
        // The scene must parse and lie within 1 to 1000.
        if (!scene) return fail("Invalid original reference scene");
        if (*scene < 1 || *scene > 1000) return fail("Invalid original reference scene.");
        auto path = TRY(json::required_text(reference, "path", "Original reference file missing"));
        // A canonicalisation failure gets a scene-specific message instead of the system's text.
        auto canonical = fs::make_canonical(path);
        if (!canonical)
            return fail("Scene " + std::to_string(*scene) +
                        ": original reference is missing. Remove or recreate it before sending.");
        if (!fs::is_within(*canonical, target.storage_root))
            return fail("Original reference is outside this account's files.");
        auto probe = TRY(probe_media_file(app, *canonical));
        // The probe decides the kind, so a file without a video stream is refused whatever its
        // extension.
        if (!probe.has_video) return fail("Original reference is not a video.");
        // The output is always named .mp4, whatever the source container.
        auto file_name = "S" + padded_number(*scene) + "_ORIGINAL_REFERENCE.mp4";
        TRY(fs::copy_file_bytes(*canonical, target.staging_project / "Media" / file_name, fs::CopyMode::replace));
        MaterialEntry entry;
        entry.kind = MaterialKind::original_clip;
        entry.file_name = file_name;
        entry.project_folder = target.project_folder;
        entry.duration_micros = seconds_to_micros(probe.duration_seconds);
        entry.width = probe.width;
        entry.height = probe.height;
        add_material_entry(meta, material_entry(entry));
        // The map is keyed by scene number; a later duplicate scene would overwrite the earlier
        // entry.
        originals[*scene] = file_name;
    }
    return originals;
}

}  // namespace kelvaro::capcut
