/*
 * Builds one local media asset from a picked file. build_local_asset copies the file into the
 * caller's scratch folder while hashing it, and the digest names the asset folder, so identical
 * bytes map to one asset: if that folder already holds asset.json, the stored record is answered
 * as reused. Otherwise the copy is decoded as an image or probed with ffprobe, and a video also
 * gets a reference frame from ffmpeg. The record is then written into scratch, and the whole
 * scratch folder is renamed into assets/<id>.
 */
#include "capcut/project/media_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "capcut/prep/tools.h"
#include "capcut/project/media_probe.h"
#include "capcut/project/path_text.h"
#include "production/work/image_limits.h"
#include "util/decimal_text.h"
#include "util/fs/copy_and_hash.h"
#include "util/fs/create_dirs.h"
#include "util/fs/fd.h"
#include "util/fs/read_file.h"
#include "util/fs/rename_no_replace.h"
#include "util/image/image.h"
#include "util/json/member.h"
#include "util/json/write.h"
#include "util/os_error.h"

namespace kelvaro::capcut {

namespace {

// Copies the chosen file into the scratch folder while hashing it, in one pass; the copy is on
// the disk before the asset can be moved into place.
Result<std::string> copy_source(const BuildRequest& request, const std::filesystem::path& copy) {
    fs::Fd source(::open(request.source.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) return fail(os_error_text(errno));
    // O_EXCL refuses a file that already exists, so the copy never writes over anything in the
    // scratch folder.
    fs::Fd target(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (target.get() < 0) return fail(os_error_text(errno));
    auto digest = TRY(copy_and_hash(source.get(), target.get(), {}));
    if (::fsync(target.get()) != 0) return fail(os_error_text(errno));
    return digest;
}

image::Format image_format(std::string_view extension) {
    if (extension == "png") return image::Format::png;
    if (extension == "webp") return image::Format::webp;
    // This is only called for image extensions, so "jpg" and "jpeg" both fall through to JPEG.
    return image::Format::jpeg;
}

// The last component of the chosen path, as the user named it; "Recording" when it has none or
// it is not UTF-8.
std::string stored_file_name(const std::filesystem::path& source) {
    auto name = source.filename().native();
    if (name.empty() || text::utf8_repair(name) != name) return "Recording";
    return name;
}

std::string import_answer(nlohmann::json asset, bool reused) {
    nlohmann::json answer = {{"asset", std::move(asset)}, {"ok", true}, {"reused", reused}};
    return json::to_compact(answer);
}

}  // namespace

bool is_image_extension(std::string_view extension) {
    return extension == "jpg" || extension == "jpeg" || extension == "png" || extension == "webp";
}

std::vector<std::string> reference_frame_arguments(double seconds, const std::filesystem::path& source,
                                                   const std::filesystem::path& frame) {
    return {"-v",   "error",           "-nostdin",     "-y", "-ss", plain_decimal_text(seconds), "-i", path_text(source),
            "-frames:v", "1", "-vf", "scale=768:-2", path_text(frame)};
}

Result<std::string> build_local_asset(const App& app, const BuildRequest& request) {
    const std::string source_name = "source." + request.extension;
    auto scratch_source = request.scratch / source_name;
    // The content digest becomes the asset id, so a repeat import of the same bytes reaches the
    // same target folder.
    auto id = TRY(copy_source(request, scratch_source));
    auto target = asset_folder(request.capcut_local, id);

    std::error_code error;
    if (std::filesystem::is_regular_file(target / "asset.json", error)) {
        auto stored = TRY(read_json_file(target / "asset.json"));
        // A reused asset still has to meet this import's speech requirement, checked against its
        // stored record.
        if (request.require_speech && !json::member_is(stored, "has_audio", true)) return fail(kReusedWithoutSpeechText);
        return import_answer(std::move(stored), true);
    }

    LocalMediaAsset asset;
    asset.asset_uuid = id;
    asset.sha256 = id;
    asset.filename = stored_file_name(request.source);
    // Paths are recorded where the files will be after the final rename, not where they sit now in
    // scratch.
    asset.path = path_text(target / source_name);
    if (is_image_extension(request.extension)) {
        auto bytes = TRY(fs::read_whole_file(scratch_source));
        // Decoding only checks that the image opens within kReferenceMaxPixels; the decoded pixels
        // are not kept.
        auto decoded = image::decode_image_as(image_format(request.extension), bytes,
                                              production_work::kReferenceMaxPixels);
        if (!decoded) return fail("The image could not be opened: " + decoded.error());
        asset.has_image = true;
    } else {
        auto probe = TRY(probe_media_file(app, scratch_source));
        asset.duration_seconds = probe.duration_seconds;
        asset.has_audio = probe.has_audio;
        asset.has_video = probe.has_video;
    }
    if (request.require_speech && !asset.has_audio) return fail(kSpeechNeededText);

    if (asset.has_video) {
        // The frame is taken halfway into the first two seconds: a 10 s video gives min(10, 2) ×
        // 0.5 = 1 s and a 0.6 s clip gives 0.3 s, so it lies inside every video the probe accepts.
        double seconds = std::min(asset.duration_seconds, 2.0) * 0.5;
        auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
        TRY(run_hidden_tool(ffmpeg, reference_frame_arguments(seconds, scratch_source,
                                                              request.scratch / "creator-reference.jpg")));
        asset.creator_reference_path = path_text(target / "creator-reference.jpg");
    }
    auto record = local_media_asset_json(asset);
    // The record is written into scratch so that it moves together with the media in the single
    // rename.
    TRY(write_json_atomically(request.scratch / "asset.json", record));

    TRY(fs::create_dir_all(request.capcut_local / "assets"));
    // One rename makes the finished asset appear; an existing folder (a concurrent import of the
    // same bytes, or an empty folder squatting there) is neither replaced nor entered.
    if (int failed = fs::rename_no_replace(request.scratch, target)) return fail(os_error_text(failed));
    return import_answer(std::move(record), false);
}

}  // namespace kelvaro::capcut
