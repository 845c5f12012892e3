/*
 * Builds the assets ZIP of a production guide. The worker settles the destination first (a chosen
 * .zip path in an existing folder, or a unique name in Downloads), then the storage root, then
 * renders the guide PDF. Only then does it hand write_production_guide_zip to replace_with_zip as
 * the callback that fills the archive. Every entry sits under one root folder named after the
 * file: the PDF, prompts.txt, three text files per planned scene, then each selected reference
 * read by read_selected. Any failure along the way returns its text and stops the package.
 */
#include "documents/heygen_zip.h"

#include <array>
#include <set>

#include "documents/blueprint_zip.h"
#include "documents/downloads_target.h"
#include "documents/export_names.h"
#include "documents/guide_document.h"
#include "documents/html_helpers.h"
#include "documents/inline_image.h"
#include "documents/pdf_worker.h"
#include "documents/stored_file.h"
#include "util/fs/path_text.h"
#include "util/fs/read_file.h"
#include "util/json/write.h"
#include "util/text/ascii.h"
#include "util/text/utf8.h"
#include "util/text/white_space.h"

#include "documents/element_fields.h"

namespace kelvaro::documents {

namespace {

// Byte limit passed to check_stored_file for a reference whose kind is audio or video; every other
// stored reference is held to kMaxPictureBytes.
constexpr std::uint64_t kMaxMediaBytes = 500'000'000;
constexpr std::uint64_t kMaxPictureBytes = 25'000'000;

// The extension of a stored file: pictures keep theirs, audio and video keep theirs when the
// Blueprint package's lists know it, anything else is named as a JPEG.
std::string stored_extension(const std::filesystem::path& path) {
    std::string extension = text::ascii_lower(extension_of(path));
    if (is_one_of(extension, {"jpg", "jpeg", "png", "webp", "mp3", "wav", "m4a", "aac", "ogg", "flac", "mp4", "mov",
                              "m4v", "mkv", "webm"}))
        return extension;
    return "jpg";
}

// One reference ready to be zipped: the sanitized label as its name, the extension its entry gets,
// and the whole file content held in memory.
struct SelectedFile {
    std::string stem;
    std::string extension;
    std::string bytes;
};

// An inline data_url wins over a stored path, so an element with both is read from the data URL
// and its path and kind are never looked at. Each inline refusal maps to its own sentence; the
// size sentence stands for the 5 MiB kMaxInlineImageBytes limit.
Result<SelectedFile> read_selected(const nlohmann::json& element, const std::filesystem::path& root) {
    SelectedFile file;
    const std::string* label = text_member(element, "label");
    file.stem = sanitize_export_filename(label ? *label : "reference", "reference");
    if (const std::string* data_url = text_member(element, "data_url")) {
        InlineImage picture = decode_inline_image(*data_url);
        switch (picture.refusal) {
        case InlineRefusal::invalid_data: return fail("The Product Image data is invalid.");
        case InlineRefusal::unsupported_type: return fail("The Product Image type is not supported.");
        case InlineRefusal::bad_size: return fail("The Product Image must be 5 MB or smaller.");
        case InlineRefusal::none: break;
        }
        file.extension = picture.extension;
        file.bytes = std::move(picture.bytes);
        return file;
    }
    const std::string* path = text_member(element, "path");
    if (!path) return fail("A Production Guide reference path is missing.");
    const std::string* kind = text_member(element, "kind");
    // Only a kind of exactly "audio" or "video" gets the 500,000,000-byte limit; a missing kind,
    // or any other such as "image", is held to 25,000,000 bytes.
    std::uint64_t limit = kind && (*kind == "audio" || *kind == "video") ? kMaxMediaBytes : kMaxPictureBytes;
    auto stored = TRY(check_stored_file(root, *path, limit,
                                        {"Could not read Production Guide reference: ",
                                         "A Production Guide reference is outside Kelvaro app storage.",
                                         "Could not inspect Production Guide reference: ",
                                         "A Production Guide asset has an invalid size."}));
    // The extension comes from the canonical path that check_stored_file returned, not from the
    // requested path text.
    file.extension = stored_extension(stored.canonical);
    auto bytes = fs::read_whole_file(stored.canonical);
    if (!bytes) return fail("Could not read Production Guide reference: " + bytes.error());
    file.bytes = std::move(bytes).value();
    return file;
}

// Folder numbers have at least two digits: 7 gives "07", 12 stays "12" and 123 stays "123". A
// missing, negative, fractional or non-numeric scene_number counts as 0 and gives "00".
std::string scene_folder_number(const nlohmann::json& scene) {
    const nlohmann::json* number = json::member(scene, "scene_number");
    std::uint64_t n = 0;
    if (number && number->is_number_unsigned())
        n = number->get<std::uint64_t>();
    else if (number && number->is_number_integer() && number->get<std::int64_t>() >= 0)
        n = static_cast<std::uint64_t>(number->get<std::int64_t>());
    std::string text = std::to_string(n);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

// Text sections come first. Each is skipped when absent or only white space, and is underlined
// with one "=" per title character ("Voice Prompt" gets 12). The JSON sections follow as
// pretty-printed JSON under a bare title, for any key json::member finds, whatever the value's
// type.
std::string guide_prompts_text(const nlohmann::json& guide) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> text_sections{{
        {"Avatar Prompt", "avatar_prompt"},
        {"Voice Prompt", "voice_prompt"},
        {"HeyGen Instructions", "heygen_instructions"},
        {"HeyGen Main Prompt", "heygen_prompt"},
    }};
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> json_sections{{
        {"Cast", "cast"},
        {"Audio Timeline", "audio_timeline"},
        {"Character Prompts", "character_prompts"},
    }};
    std::string out;
    for (const auto& [title, key] : text_sections) {
        const std::string* value = text_member(guide, key);
        if (!value || text::trim_white_space(*value).empty()) continue;
        out += std::string(title) + "\n" + std::string(title.size(), '=') + "\n\n" + *value + "\n\n";
    }
    for (const auto& [title, key] : json_sections) {
        const nlohmann::json* value = json::member(guide, key);
        if (!value) continue;
        out += "\n" + std::string(title) + "\n" + json::to_pretty(*value) + "\n";
    }
    return out;
}

// Strips ".zip" repeatedly, then ".ZIP" repeatedly; mixed case such as ".Zip" stays. "x.ZIP.zip"
// loses ".zip" in the first loop and ".ZIP" in the second, giving "x".
std::string package_root(std::string filename) {
    while (filename.ends_with(".zip")) filename.resize(filename.size() - 4);
    while (filename.ends_with(".ZIP")) filename.resize(filename.size() - 4);
    return filename;
}

Result<void> write_production_guide_zip(zip::Writer& writer, const std::string& filename, std::string_view pdf,
                                        const HeygenExport& request, const std::filesystem::path& root) {
    // The root folder comes from the final file name, so a chosen target "Ad.zip" packs everything
    // under "Ad/".
    const std::string base = package_root(filename) + "/";
    if (auto started = writer.start_entry(base + "production-guide.pdf"); !started)
        return fail("Could not start Production Guide ZIP: " + started.error());
    if (auto written = writer.write_entry(pdf); !written)
        return fail("Could not write Production Guide PDF: " + written.error());
    if (auto started = writer.start_entry(base + "prompts.txt"); !started)
        return fail("Could not add prompts to the ZIP: " + started.error());
    if (auto written = writer.write_entry(guide_prompts_text(request.guide)); !written)
        return fail("Could not write prompts: " + written.error());
    // scene_plan is optional: when it is absent or not an array, no scenes folder is written. Each
    // scene gets all three files, written empty when text_member finds nothing for its key.
    if (const nlohmann::json* plan = json::member(request.guide, "scene_plan"); plan && plan->is_array()) {
        for (const auto& scene : *plan) {
            std::string folder = base + "scenes/scene-" + scene_folder_number(scene) + "/";
            for (auto [file, key] : {std::pair{"script.txt", "script"}, std::pair{"prompt.txt", "scene_prompt"},
                                     std::pair{"image-prompt.txt", "image_prompt"}}) {
                const std::string* text = text_member(scene, key);
                TRY(writer.start_entry(folder + file));
                TRY(writer.write_entry(text ? *text : ""));
            }
        }
    }
    std::set<std::string, std::less<>> used;
    std::size_t counter = 0;
    // References are read and written one at a time, so only one file's bytes are held at once.
    // The first unreadable or invalid reference fails the whole package.
    for (const auto& element : request.selected) {
        auto file = TRY(read_selected(element, root));
        const std::string* zip_path = text_member(element, "zip_path");
        // A given zip_path names the entry as it stands; otherwise the name is the sanitized label
        // plus the chosen extension.
        std::string name = zip_path ? *zip_path : file.stem + "." + file.extension;
        // The check covers both a given zip_path and a built name. "a/../b.png" and "/x.png" are
        // refused, and so is "v1..final.png", since any ".." is refused.
        if (name.find("..") != std::string::npos || name.starts_with("/") || has_invalid_zip_entry_char(name))
            return fail("Invalid export image path.");
        std::string entry = base + name;
        // counter counts every selected element, so a renamed duplicate carries its element's
        // 1-based position: two PNG references labelled "Logo" become "Logo.png" and "Logo-2.png".
        // The fallback is built from the stem and extension even when a zip_path gave the clashing
        // name.
        ++counter;
        if (!used.insert(entry).second) {
            entry = base + file.stem + "-" + std::to_string(counter) + "." + file.extension;
            used.insert(entry);
        }
        if (auto started = writer.start_entry(entry); !started)
            return fail("Could not add a Production Guide reference to the ZIP: " + started.error());
        if (auto written = writer.write_entry(file.bytes); !written)
            return fail("Could not write a Production Guide reference: " + written.error());
    }
    return {};
}

Result<std::string> export_production_guide_assets_worker(const App& app, const HeygenExport& request,
                                                           const fs::FileCalls& calls) {
    std::string filename = zip_file_name(request.preferred_filename, "Kelvaro-HeyGen-Assets.zip");
    std::filesystem::path target;
    // A target_path of only white space counts as none and falls back to Downloads.
    if (request.target_path && !text::trim_white_space(*request.target_path).empty()) {
        std::filesystem::path chosen(*request.target_path);
        // The extension must be exactly three characters and pass has_extension for "zip", so
        // "pack.zip" passes while "pack.zipx" or "pack" is refused.
        if (extension_of(chosen).size() != 3 || !has_extension(chosen, "zip"))
            return fail("Production Guide export must use a .zip filename.");
        // A bare file name with no folder part is refused.
        if (chosen.parent_path().empty()) return fail("The selected ZIP destination is invalid.");
        std::error_code error;
        const std::filesystem::path folder = chosen.parent_path();
        if (!fs::check_path_text(folder.native()) || !std::filesystem::is_directory(folder, error))
            return fail("The selected ZIP destination folder is unavailable.");
        // The name becomes the package's root folder inside the ZIP, so it must be text; only a
        // caller other than the page (whose arguments are JSON text) can hand other bytes here.
        if (!text::is_valid_utf8(chosen.filename().string())) return fail("The selected ZIP filename is invalid.");
        // The chosen file name, not preferred_filename, becomes the package root and the reported
        // name.
        filename = chosen.filename().string();
        target = std::move(chosen);
    } else {
        auto downloads = TRY(open_downloads_folder(app));
        // unique_downloads_target may change the name; the changed name is the one packed and
        // reported.
        auto unique = unique_downloads_target(downloads, filename, "Kelvaro-HeyGen-Assets");
        filename = std::move(unique.filename);
        target = std::move(unique.path);
    }
    // Destination checks come before the storage root and the PDF render, so a bad destination
    // fails without printing anything.
    auto root = TRY(canonical_storage_root(app, "App data folder is unavailable: "));
    auto pdf = TRY(render_production_guide_pdf(app, request.guide));
    TRY(replace_with_zip(
        target,
        {"Could not create Production Guide ZIP: ", "Could not finalize Production Guide ZIP: ",
         "Could not save Production Guide ZIP: "},
        [&](zip::Writer& writer) { return write_production_guide_zip(writer, filename, pdf, request, root); }, calls));
    return answer_named_file(filename, target);
}

Result<std::string> export_production_guide_assets_to_downloads(const App& app, HeygenExport request) {
    // The request is moved into the task so the task owns it; app is captured by reference.
    return run_blocking(app, kExportWorkerFailure, [&app, request = std::move(request)] {
        return export_production_guide_assets_worker(app, request);
    });
}

}  // namespace kelvaro::documents
