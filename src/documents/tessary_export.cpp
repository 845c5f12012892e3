/*
 * Exports a video's Tessary as a ZIP package and saves edited Tessary JSON. export_tessary_assets
 * hands the worker to run_blocking because printing the PDF blocks. The worker first checks the
 * target name and folder. It then validates each source frame and the thumbnail inside app
 * storage, dropping duplicates and naming each picture. It renders the PDF from those pictures and
 * writes one root folder into the ZIP holding the PDF, the Tessary JSON, the shot evidence and the
 * pictures. The answer gives the image count and path.
 */
#include "documents/tessary_export.h"

#include <cmath>
#include <limits>
#include <set>

#include "documents/export_names.h"
#include "documents/pdf_worker.h"
#include "documents/scene_exports.h"
#include "documents/stored_file.h"
#include "library/store.h"
#include "util/fs/create_dirs.h"
#include "util/fs/path_text.h"
#include "util/fs/read_file.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/text/ascii.h"
#include "util/text/utf8.h"
#include "util/text/white_space.h"

namespace kelvaro::documents {

namespace {

// Pads with leading zeros and never truncates: padded(7, 2) is "07", padded(123, 2) is "123".
std::string padded(std::uint64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

bool is_supported_picture(const std::string& extension) {
    return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "webp";
}

}  // namespace

// Example: number 12 at 605.0074 s rounds to 605007 ms, which gives minutes 10, seconds 605 % 60 =
// 5 and remainder 7. The result is "source-frame-12-10m05s007.png", which time_from_image_name
// reads back as 605.007.
std::string source_frame_name(std::size_t number, const nlohmann::json* time_seconds, std::string_view extension) {
    // A missing, null or non-number time counts as 0, and a negative time is clamped to 0.
    double seconds = time_seconds && time_seconds->is_number() ? time_seconds->get<double>() : 0.0;
    double millis = std::round(std::max(seconds, 0.0) * 1000.0);  // half away from zero
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    // Infinity, and any value at or beyond the largest uint64 (converting those would be
    // undefined), become that largest value.
    std::uint64_t ms = !(millis < kMax) ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(millis);
    return "source-frame-" + padded(number, 2) + "-" + padded(ms / 60000, 2) + "m" + padded((ms / 1000) % 60, 2) + "s" +
           padded(ms % 1000, 3) + "." + std::string(extension);
}

// Frames without a numeric time_seconds are left out of the timestamps without failing. The
// duration is null when unknown.
std::string shot_evidence_json(const LocalVideo& video) {
    json::Writer writer(json::Style::pretty);
    writer.begin_object().key("detected_shot_boundaries").begin_array();
    for (double boundary : video.shot_boundaries) writer.floating(boundary);
    writer.end_array().key("duration_seconds");
    if (video.duration_seconds)
        writer.floating(*video.duration_seconds);
    else
        writer.null();
    writer.key("evidence_frame_timestamps").begin_array();
    for (const auto& frame : video.frames) {
        auto it = frame.is_object() ? frame.find("time_seconds") : frame.end();
        // The number is written as stored, so integer timestamps stay integers.
        if (frame.is_object() && it != frame.end() && it->is_number()) writer.value(*it);
    }
    writer.end_array().end_object();
    return writer.take();
}

Result<std::string> export_tessary_assets_worker(const App& app, const std::string& video_id,
                                                 const std::string& target_path, const fs::FileCalls& calls) {
    auto video = TRY(find_local_video(app, video_id));
    if (!video.tessary) return fail("This video does not have a Tessary yet.");
    std::filesystem::path target(std::string(text::trim_white_space(target_path)));
    // Unlike the other exports, no extension is added; the user's name must already end in .zip.
    if (!has_extension(target, "zip")) return fail("Choose a .zip filename and location.");
    // A bare file name has an empty parent, which is no folder. Only a target with no parent at
    // all ("/" or "") would be "The selected ZIP destination is invalid.", and neither ends in ".zip".
    const std::filesystem::path folder = target.parent_path();
    std::error_code error;
    if (folder.empty() || !fs::check_path_text(folder.native()) || !std::filesystem::is_directory(folder, error))
        return fail("The selected ZIP destination folder is unavailable.");
    // The name becomes the package's root folder inside the ZIP, so it must be text.
    std::string root_name = target.stem().string();
    // A stem that is blank after trimming is refused; for example, "  .zip" has the stem "  ".
    if (!text::is_valid_utf8(target.filename().string()) || text::trim_white_space(root_name).empty())
        return fail("The selected ZIP filename is invalid.");
    auto root = TRY(canonical_storage_root(app, "App data folder is unavailable: "));

    std::vector<TessaryImage> images;
    std::set<std::filesystem::path> taken;
    // Each frame that passes the storage check is counted, duplicates included, so numbers can
    // skip. If frames 1 and 2 resolve to the same file, the second is dropped and the next kept
    // frame is number 3.
    std::size_t counted = 0;
    for (const auto& frame : video.frames) {
        auto path = frame.is_object() ? frame.find("path") : frame.end();
        if (!frame.is_object() || path == frame.end() || !path->is_string())
            return fail("A Tessary source frame path is missing.");
        auto stored = TRY(check_stored_file(root, path->get<std::string>(), kMaxStoredImageBytes,
                                            {"A Tessary source frame is missing: ",
                                             "A Tessary source frame is outside Kelvaro app storage.",
                                             "Could not inspect a Tessary source frame: ",
                                             "A Tessary source frame has an invalid size."}));
        ++counted;
        // Duplicates are compared by canonical path, so two links to one file also collapse. The
        // skip comes before the type check.
        if (!taken.insert(stored.canonical).second) continue;
        std::string extension = text::ascii_lower(extension_of(stored.canonical));
        if (!is_supported_picture(extension)) return fail("An unsupported Tessary source image type was found.");
        // The frame is known to be an object here, since the path lookup above already required
        // it.
        auto time = frame.find("time_seconds");
        images.push_back({source_frame_name(counted, time == frame.end() ? nullptr : &*time, extension), stored.canonical});
    }
    // The thumbnail is added only when no frame already resolves to the same file. Its name
    // carries no time, so the document gives it a null time.
    if (video.thumbnail_path) {
        auto stored = TRY(check_stored_file(root, *video.thumbnail_path, kMaxStoredImageBytes,
                                            {"The Tessary thumbnail is missing: ",
                                             "The Tessary thumbnail is outside Kelvaro app storage.",
                                             "Could not inspect the Tessary thumbnail: ",
                                             "The Tessary thumbnail has an invalid size."}));
        if (!taken.contains(stored.canonical)) {
            std::string extension = text::ascii_lower(extension_of(stored.canonical));
            if (!is_supported_picture(extension)) return fail("An unsupported Tessary thumbnail type was found.");
            images.push_back({"thumbnail." + extension, stored.canonical});
        }
    }

    // The PDF is rendered before the ZIP is touched, so a failed print leaves any existing file in
    // place.
    auto pdf = TRY(render_tessary_pdf(app, video, images));
    const std::string base = root_name + "/";
    TRY(replace_with_zip(
        target, {"Could not create Tessary ZIP: ", "Could not finalize Tessary ZIP: ", "Could not save Tessary ZIP: "},
        [&](zip::Writer& writer) -> Result<void> {
            struct Entry {
                std::string name;
                std::string_view add_text;
                std::string_view write_text;
                std::string content;
            };
            // Fixed entries go first, in this order: the PDF, the Tessary JSON, then the shot
            // evidence.
            Entry fixed[] = {
                {base + "tessary.pdf", "Could not add Tessary PDF: ", "Could not write Tessary PDF: ", std::move(pdf)},
                {base + "tessary.json", "Could not add Tessary JSON: ", "Could not write Tessary JSON: ",
                 json::to_pretty(*video.tessary)},
                {base + "local-shot-evidence.json", "Could not add local shot evidence: ",
                 "Could not write local shot evidence: ", shot_evidence_json(video)},
            };
            for (auto& entry : fixed) {
                if (auto started = writer.start_entry(entry.name); !started)
                    return fail(std::string(entry.add_text) + started.error());
                if (auto written = writer.write_entry(entry.content); !written)
                    return fail(std::string(entry.write_text) + written.error());
                entry.content.clear();
            }
            // Pictures are read again one at a time while writing, so only one picture's bytes are
            // held per iteration.
            for (const auto& image : images) {
                if (auto started = writer.start_entry(base + image.name); !started)
                    return fail("Could not add Tessary image: " + started.error());
                auto bytes = fs::read_whole_file(image.path);
                if (!bytes) return fail("Could not read Tessary image: " + bytes.error());
                if (auto written = writer.write_entry(*bytes); !written)
                    return fail("Could not write Tessary image: " + written.error());
            }
            return {};
        },
        calls));
    json::Writer answer(json::Style::compact);
    // image_count includes the thumbnail when it was added.
    answer.begin_object().key("image_count").unsigned_integer(images.size()).key("ok").boolean(true);
    answer.key("path").string(target.string()).end_object();
    return answer.take();
}

Result<std::string> export_tessary_assets(const App& app, const std::string& video_id, const std::string& target_path) {
    // The strings are copied into the job, while app is captured by reference.
    return run_blocking(app, kExportWorkerFailure, [&app, video_id, target_path] {
        return export_tessary_assets_worker(app, video_id, target_path);
    });
}

Result<std::string> save_tessary_json_export(const std::string& target_path, const std::string& json_text) {
    // Parsing only validates: the text is saved exactly as given, not as reparsed.
    if (auto parsed = json::parse_strict(json_text); !parsed) return fail("Invalid Tessary JSON: " + parsed.error());
    std::filesystem::path target(std::string(text::trim_white_space(target_path)));
    if (target.empty()) return fail("Choose where to save the Tessary JSON.");
    target = with_extension(std::move(target), "json");
    // Unlike the ZIP export, the target's folder is created when it does not exist.
    TRY(create_selected_folder(target));
    TRY(save_export_file(target, json_text, "Could not save Tessary JSON: "));
    return answer_ok_path(target);
}

}  // namespace kelvaro::documents
