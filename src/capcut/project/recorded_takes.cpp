/*
 * Turns a take recorded in the page into a stored asset. The Base64 data is checked against size
 * limits, its MIME type is mapped to webm or mp4, and it is decoded and written into a fresh
 * scratch folder. ffmpeg then converts it using take_arguments, and the result is imported with
 * import_local_asset. The scratch folder is removed whatever the outcome, and the import's answer
 * is returned.
 */
#include "capcut/project/recorded_takes.h"

#include <system_error>

#include "capcut/prep/local_store.h"
#include "capcut/prep/tools.h"
#include "capcut/project/media_import.h"
#include "capcut/project/path_text.h"
#include "command/blocking.h"
#include "util/base64.h"
#include "util/crypto/uuid.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/create_dirs.h"

namespace kelvaro::capcut {

namespace {

constexpr const char* kShorterTakeText = "Record a shorter take (up to 50 MB).";
constexpr std::size_t kMaxBase64Bytes = 73'400'320;
constexpr std::size_t kMaxTakeBytes = 52'428'800;

Result<std::string> normalise_and_import(const App& app, const std::filesystem::path& scratch,
                                         const std::string& extension, const std::string& bytes, const Take& take) {
    auto take_file = scratch / ("take." + extension);
    TRY(fs::write_file_atomically(take_file, bytes));
    // The output's name and container follow take.video, not the MIME type.
    auto output = scratch / (take.video ? "Kelvaro-scene-recording.mp4" : "Kelvaro-voiceover.wav");
    auto args = TRY(take_arguments(take_file, output, take.video, take.aspect_ratio));
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    TRY(run_hidden_tool(ffmpeg, args));
    return import_local_asset(app, path_text(output), true);
}

Result<std::string> save_recorded_media(const App& app, const Take& take) {
    // The length is judged before decoding, so an oversized take never takes memory twice.
    if (take.data_base64.size() > kMaxBase64Bytes) return fail(kShorterTakeText);
    std::string extension;
    // These are prefix tests, so parameters such as ";codecs=..." after the type are accepted.
    if (take.mime_type.starts_with("video/webm") || take.mime_type.starts_with("audio/webm"))
        extension = "webm";
    else if (take.mime_type.starts_with("video/mp4") || take.mime_type.starts_with("audio/mp4"))
        extension = "mp4";
    else
        return fail("This recording format is not supported. Upload an audio or video file instead.");
    auto bytes = base64::decode(take.data_base64);
    if (!bytes) return fail("Recording data is invalid");
    // An empty decode is refused like an oversized one.
    if (bytes->empty() || bytes->size() > kMaxTakeBytes) return fail(kShorterTakeText);

    auto capcut_local = TRY(capcut_local_dir(app));
    auto scratch = capcut_local / "recording-takes" / crypto::new_uuid_v4();
    TRY(fs::create_dir_all(scratch));
    auto answer = normalise_and_import(app, scratch, extension, *bytes, take);
    // A removal error is ignored so that it never replaces the import's answer.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return answer;
}

}  // namespace

Result<std::string> capcut_save_recorded_media(const App& app, Take take) {
    return run_blocking(app, [&app, take = std::move(take)] { return save_recorded_media(app, take); });
}

Result<std::vector<std::string>> take_arguments(const std::filesystem::path& take, const std::filesystem::path& output,
                                                bool video, const std::optional<std::string>& aspect_ratio) {
    // -y lets ffmpeg write over the output, and -t 301 caps the output at 301 seconds.
    std::vector<std::string> args = {"-v", "error", "-nostdin", "-y", "-i", path_text(take), "-t", "301"};
    if (video) {
        // Fills the frame, then crops to it: a 1920x1080 source is scaled to about 2276x1280 and
        // cropped to 720x1280 with square pixels.
        if (aspect_ratio == "9:16") {
            args.insert(args.end(), {"-vf", "scale=720:1280:force_original_aspect_ratio=increase,crop=720:1280,setsar=1"});
        } else if (aspect_ratio == "16:9") {
            args.insert(args.end(), {"-vf", "scale=1280:720:force_original_aspect_ratio=increase,crop=1280:720,setsar=1"});
        } else if (aspect_ratio) {
            return fail("Unsupported recording aspect ratio");
        }
        // Both maps are required, so a camera take without an audio stream makes ffmpeg fail.
        args.insert(args.end(), {"-map", "0:v:0", "-map", "0:a:0", "-c:v", "libx264", "-preset", "veryfast", "-threads",
                                 "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart"});
    } else {
        // A voice-over drops any video and ignores the aspect ratio.
        args.insert(args.end(), {"-vn", "-c:a", "pcm_s16le", "-ar", "48000"});
    }
    args.push_back(path_text(output));
    return args;
}

}  // namespace kelvaro::capcut
