/*
 * Answers the page's preview requests as JSON holding a base64 data URL, each command wrapper
 * moving its work onto the blocking pool. The two asset previews load the asset record, resolve
 * its path canonically and refuse files outside that asset's own folder. The file preview only
 * requires the file to lie under capcut-local. The audio preview is encoded once and served from
 * the asset folder afterwards, while thumbnails come straight from ffmpeg's standard output and
 * are not kept.
 */
#include "capcut/project/media_previews.h"

#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "capcut/prep/local_asset.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/tools.h"
#include "capcut/project/media_import.h"
#include "capcut/project/path_text.h"
#include "command/blocking.h"
#include "util/base64.h"
#include "util/crypto/uuid.h"
#include "util/decimal_text.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/json/member.h"
#include "util/json/write.h"
#include "util/os_error.h"

namespace kelvaro::capcut {

namespace {

// The audio limit is checked after the cached MP3 has been read; the media limit is checked
// against the file size before any reading.
constexpr std::uint64_t kAudioPreviewLimit = 41'943'040;
constexpr std::uint64_t kMediaPreviewLimit = 52'428'800;
constexpr const char* kOutsideAssetText = "Recording is outside this account's media.";

std::string data_url_answer(std::string_view mime_type, std::string_view bytes) {
    std::string url = "data:";
    url += mime_type;
    url += ";base64,";
    // Base64 makes 4 characters of every 3 bytes, so a file at the 52,428,800-byte limit yields
    // about 69.9 million URL characters.
    base64::append_encoded(url, bytes);
    return json::to_compact(nlohmann::json{{"data_url", std::move(url)}});
}

Result<std::filesystem::path> canonical_asset_folder(const App& app, const std::string& asset_id) {
    auto capcut_local = TRY(capcut_local_dir(app));
    // It is made canonical so that is_within compares it with an equally canonical source path,
    // with symlinks resolved on both sides.
    return fs::make_canonical(asset_folder(capcut_local, asset_id));
}

Result<std::string> audio_preview(const App& app, const std::string& asset_id) {
    auto record = TRY(load_local_asset(app, asset_id));
    if (!json::member_is(record, "has_audio", true)) return fail("This recording has no audio.");
    auto folder = TRY(canonical_asset_folder(app, asset_id));
    auto path = json::text_member(record, "path");
    if (!path) return fail("Recording missing");
    auto source = TRY(fs::make_canonical(*path));
    if (!fs::is_within(source, folder)) return fail(kOutsideAssetText);

    auto preview = folder / "audio-preview.mp3";
    std::error_code error;
    // An existing audio-preview.mp3 is served as it is; ffmpeg runs only when that file is absent.
    if (!std::filesystem::is_regular_file(preview, error)) {
        // A unique temporary name lets concurrent requests encode side by side without writing
        // into one file, and a failed run removes only its own partial output.
        auto temporary = folder / ("preview-" + crypto::new_uuid_v4() + ".mp3");
        auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
        auto made = run_hidden_tool(ffmpeg, audio_preview_arguments(source, temporary));
        if (!made) {
            std::filesystem::remove(temporary, error);
            return std::move(made).take_error();
        }
        // The preview appears whole by one rename; a later run's rename replaces it whole.
        std::filesystem::rename(temporary, preview, error);
        if (error) return fail(os_error_text(error));
    }
    auto bytes = TRY(fs::read_whole_file(preview));
    if (bytes.size() > kAudioPreviewLimit) return fail("This preview is too large.");
    return data_url_answer("audio/mpeg", bytes);
}

Result<std::string> media_preview(const App& app, const std::string& source_path) {
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    auto source = TRY(fs::make_canonical(source_path));
    if (!fs::is_within(source, capcut_local)) return fail("Preview is outside this account's prepared media.");
    // Only four extensions get a MIME type; anything else, a name with no extension included, is
    // pointed to the default player.
    auto extension = lower_extension(source);
    std::string_view mime_type;
    if (extension == "wav") mime_type = "audio/wav";
    if (extension == "mp3") mime_type = "audio/mpeg";
    if (extension == "m4a") mime_type = "audio/mp4";
    if (extension == "mp4") mime_type = "video/mp4";
    if (mime_type.empty()) return fail("Use Open video to play this file in your default player.");
    std::error_code error;
    auto size = std::filesystem::file_size(source, error);
    if (error) return fail(os_error_text(error));
    if (size > kMediaPreviewLimit) return fail("This recording is too large for the in-app preview.");
    auto bytes = TRY(fs::read_whole_file(source));
    return data_url_answer(mime_type, bytes);
}

Result<std::string> scene_thumbnail(const App& app, const std::string& asset_id, double seconds) {
    auto record = TRY(load_local_asset(app, asset_id));
    auto duration = json::number_member(record, "duration_seconds");
    if (!duration) return fail("Recording duration missing");
    // The position must lie in [0, duration): with a 12.5 s recording, 12.5 and -1 are refused and
    // 12.49 passes, and NaN or infinite positions are refused as well.
    if (!json::member_is(record, "has_video", true) || !std::isfinite(seconds) || seconds < 0 || !(seconds < *duration))
        return fail("Scene preview position is unavailable.");
    auto path = json::text_member(record, "path");
    if (!path) return fail("Recording path missing");
    auto source = TRY(fs::make_canonical(*path));
    auto folder = TRY(canonical_asset_folder(app, asset_id));
    if (!fs::is_within(source, folder)) return fail(kOutsideAssetText);
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    auto jpeg = TRY(run_hidden_tool(ffmpeg, thumbnail_arguments(seconds, source)));
    // Empty standard output is refused, so the page never gets a URL without image bytes.
    if (jpeg.empty()) return fail("Scene preview returned no image.");
    return data_url_answer("image/jpeg", jpeg);
}

}  // namespace

Result<std::string> capcut_audio_preview(const App& app, const std::string& asset_id) {
    return run_blocking(app, [&app, asset_id] { return audio_preview(app, asset_id); });
}

Result<std::string> capcut_media_preview(const App& app, const std::string& source) {
    return run_blocking(app, [&app, source] { return media_preview(app, source); });
}

Result<std::string> capcut_scene_thumbnail(const App& app, const std::string& asset_id, double seconds) {
    return run_blocking(app, [&app, asset_id, seconds] { return scene_thumbnail(app, asset_id, seconds); });
}

std::vector<std::string> audio_preview_arguments(const std::filesystem::path& source,
                                                 const std::filesystem::path& output) {
    // -vn drops pictures and -nostdin keeps ffmpeg from reading standard input; the output is a 96
    // kbit/s MP3 at the given path.
    return {"-v", "error", "-nostdin", "-y",  "-i",  path_text(source),
            "-vn", "-c:a", "libmp3lame", "-b:a", "96k", path_text(output)};
}

std::vector<std::string> thumbnail_arguments(double seconds, const std::filesystem::path& source) {
    // -ss before -i seeks the input; the frame is scaled to 360 pixels wide with an even,
    // aspect-keeping height and written as MJPEG to standard output (pipe:1), which
    // run_hidden_tool hands back as the image bytes.
    return {"-v",         "error", "-nostdin", "-ss",   plain_decimal_text(seconds), "-i",   path_text(source),
            "-frames:v",  "1",     "-vf",      "scale=360:-2", "-threads",            "1",    "-f",
            "image2pipe", "-c:v",  "mjpeg",    "pipe:1"};
}

}  // namespace kelvaro::capcut
