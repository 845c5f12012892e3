/*
 * Cuts and checks reference clips taken from the account's original videos. create_reference_clip
 * validates the shot, resolves the source inside the account's canonical storage and probes it.
 * cut_reference_clip then runs ffmpeg into capcut-local/reference-clips/<uuid>.mp4 and probes the
 * result, and a failed clip file is deleted. reference_clip_status answers {valid:false, reason}
 * for missing, unsupported or unprobeable files, but fails outright for a path outside
 * capcut-local. Both public commands run on the blocking pool.
 */
#include "capcut/project/reference_clips.h"

#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "account/storage_root.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/tools.h"
#include "capcut/project/media_import.h"
#include "capcut/project/media_probe.h"
#include "capcut/project/path_text.h"
#include "command/blocking.h"
#include "util/crypto/uuid.h"
#include "util/decimal_text.h"
#include "util/fs/containment.h"
#include "util/fs/create_dirs.h"
#include "util/json/write.h"
#include "util/os_error.h"

namespace kelvaro::capcut {

namespace {

Result<std::string> cut_reference_clip(const App& app, const Shot& shot, const std::filesystem::path& source,
                                       double length, const std::filesystem::path& output, double duration) {
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    TRY(run_hidden_tool(ffmpeg, clip_arguments(shot.start, source, length, output)));
    auto probe = TRY(probe_media_file(app, output));
    // The clip passes if it is within 0.2 s of the wanted length: for 4.0 s, 4.15 passes and 4.3
    // fails.
    if (!probe.has_video || std::fabs(probe.duration_seconds - length) > 0.2)
        return fail("The original reference clip could not be validated.");
    // source_end is the shot's end clipped to the video's duration, matching the length that was
    // cut.
    nlohmann::json answer = {{"duration_seconds", probe.duration_seconds},
                             {"path", path_text(output)},
                             {"source_end", std::min(shot.end, duration)},
                             {"source_start", shot.start}};
    return json::to_compact(answer);
}

Result<std::string> create_reference_clip(const App& app, const std::string& source_path, const Shot& shot) {
    // The end must be strictly after the start and at most 1800 s later: 10 to 1810 passes, 10 to
    // 1810.5 fails.
    if (!std::isfinite(shot.start) || !std::isfinite(shot.end) || shot.start < 0 || !(shot.end > shot.start) ||
        shot.end - shot.start > 1800)
        return fail("The original reference needs a valid shot interval of up to 30 minutes.");
    auto root = TRY(fs::make_canonical(TRY(account_storage_root(app))));
    // A source that cannot be canonicalised gets the unavailable message rather than a generic
    // failure.
    auto canonical_source = fs::make_canonical(source_path);
    if (!canonical_source) return fail("The original video is unavailable on this device.");
    const std::filesystem::path& source = *canonical_source;
    std::error_code error;
    // Containment is judged on the canonical path, so links leading out of the account are
    // refused.
    if (!fs::is_within(source, root) || !std::filesystem::is_regular_file(source, error))
        return fail("The original video must belong to this account.");
    auto probe = TRY(probe_media_file(app, source));
    double duration = probe.duration_seconds;
    // The start must lie inside the video, while the end may overrun by up to 0.1 s and is then
    // clipped: with a duration of 12.0, a shot from 10 to 12.08 yields a 2.0 s clip.
    if (!probe.has_video || !(shot.start < duration) || shot.end > duration + 0.1)
        return fail("The source shot is outside the original video.");
    double length = std::min(shot.end, duration) - shot.start;

    auto folder = TRY(capcut_local_dir(app)) / "reference-clips";
    TRY(fs::create_dir_all(folder));
    auto output = folder / (crypto::new_uuid_v4() + ".mp4");
    auto answer = cut_reference_clip(app, shot, source, length, output, duration);
    // Any failure after the output is named removes the output, ignoring removal errors.
    if (!answer) std::filesystem::remove(output, error);
    return answer;
}

std::string invalid_clip(const char* reason) {
    return json::to_compact(nlohmann::json{{"reason", reason}, {"valid", false}});
}

Result<std::string> reference_clip_status(const App& app, const std::string& source_path) {
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    auto canonical_clip = fs::make_canonical(source_path);
    // A path that cannot be canonicalised, or an empty one, answers "missing" instead of failing.
    if (!canonical_clip || source_path.empty()) return invalid_clip("missing");
    const std::filesystem::path& clip = *canonical_clip;
    std::error_code error;
    // Unlike the other checks, this is a failure, not a valid:false answer.
    if (!fs::is_within(clip, capcut_local)) return fail("The reference clip is outside this account's local media.");
    // Only the file's metadata is read before the probe, so unusable files cost no ffprobe run.
    auto extension = lower_extension(clip);
    bool regular = std::filesystem::is_regular_file(clip, error);
    auto size = regular ? std::filesystem::file_size(clip, error) : 0;
    // The size is read only for a regular file; an extension other than mp4, or zero bytes, gives
    // empty_or_unsupported.
    if (!regular || error || extension != "mp4" || size == 0) return invalid_clip("empty_or_unsupported");
    auto probe = probe_media_file(app, clip);
    if (!probe) return invalid_clip("invalid_media");
    // Width, height and duration are reported even when valid is false.
    bool valid = probe->has_video && probe->width > 0 && probe->height > 0;
    nlohmann::json answer = {{"duration_seconds", probe->duration_seconds},
                             {"height", probe->height},
                             {"valid", valid},
                             {"width", probe->width}};
    return json::to_compact(answer);
}

}  // namespace

Result<std::string> capcut_create_reference_clip(const App& app, const std::string& source, Shot shot) {
    return run_blocking(app, [&app, source, shot] { return create_reference_clip(app, source, shot); });
}

Result<std::string> capcut_reference_clip_status(const App& app, const std::string& source) {
    return run_blocking(app, [&app, source] { return reference_clip_status(app, source); });
}

std::vector<std::string> clip_arguments(double start, const std::filesystem::path& source, double length,
                                        const std::filesystem::path& output) {
    // -ss before -i seeks in the input and -an drops audio. scale=720:-2 keeps the aspect ratio
    // with an even height (1080x1920 becomes 720x1280), and -r 30 sets 30 frames per second.
    return {"-v",       "error",    "-nostdin", "-y",       "-ss",      plain_decimal_text(start),
            "-i",       path_text(source),      "-t",       plain_decimal_text(length),
            "-map",     "0:v:0",    "-an",      "-vf",      "scale=720:-2", "-r",
            "30",       "-c:v",     "libx264",  "-preset",  "veryfast", "-threads",
            "2",        "-pix_fmt", "yuv420p",  "-movflags", "+faststart", path_text(output)};
}

}  // namespace kelvaro::capcut
