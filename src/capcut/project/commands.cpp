/*
 * Binds the CapCut media store and project install commands to their names. Each wrapper reads its
 * named arguments first, and the first missing or mistyped argument fails before any work starts.
 * It then calls the capcut function and either passes that answer through or builds one. kCommands
 * pairs each name with a mode and a wrapper, and capcut_project_commands exposes the table.
 */
#include "capcut/project/commands.h"

#include "capcut/project/media_import.h"
#include "capcut/project/media_previews.h"
#include "capcut/project/project_install.h"
#include "capcut/project/recorded_takes.h"
#include "capcut/project/reference_clips.h"
#include "capcut/project/saved_files.h"
#include "command/answer.h"

namespace kelvaro {

namespace {

using namespace capcut;

// Arguments are read in parameter order before anything else runs. The media store's commands
// hand their work to the blocking pool and wait for it on their task.

std::string path_answer(const std::string& path) { return answer_json({{"path", path}}); }

// Answers whatever capcut_upload_recording returns; the source path is passed as the text
// received.
Result<std::string> capcut_upload_recording_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    return capcut_upload_recording(app, source);
}

Result<std::string> capcut_import_visual_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    return capcut_import_visual(app, source);
}

// Fields are read in the order dataBase64, video, mimeType, aspectRatio, so the first missing one
// decides the error; only aspectRatio may be absent.
Result<std::string> capcut_save_recorded_media_command(const App& app, const Args& args) {
    Take take;
    take.data_base64 = TRY(args.text("dataBase64"));
    take.video = TRY(args.boolean("video"));
    take.mime_type = TRY(args.text("mimeType"));
    take.aspect_ratio = TRY(args.optional_text("aspectRatio"));
    return capcut_save_recorded_media(app, std::move(take));
}

Result<std::string> capcut_audio_preview_command(const App& app, const Args& args) {
    auto asset_id = TRY(args.text("assetUuid"));
    return capcut_audio_preview(app, asset_id);
}

// Takes a source path, unlike the audio preview above, which takes an asset id.
Result<std::string> capcut_media_preview_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    return capcut_media_preview(app, source);
}

Result<std::string> capcut_scene_thumbnail_command(const App& app, const Args& args) {
    auto asset_id = TRY(args.text("assetUuid"));
    // sourceTime is read as a floating-point number of seconds and passed on unchecked.
    auto seconds = TRY(args.f64("sourceTime"));
    return capcut_scene_thumbnail(app, asset_id, seconds);
}

Result<std::string> capcut_create_reference_clip_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    Shot shot;
    // startSeconds and endSeconds are not compared here; any ordering or range rule is left to
    // capcut_create_reference_clip.
    shot.start = TRY(args.f64("startSeconds"));
    shot.end = TRY(args.f64("endSeconds"));
    return capcut_create_reference_clip(app, source, shot);
}

Result<std::string> capcut_reference_clip_status_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    return capcut_reference_clip_status(app, source);
}

// The App is unused. On success the answer is {"path": targetPath}, echoing the text as received.
Result<std::string> capcut_save_text_command(const App&, const Args& args) {
    auto target = TRY(args.text("targetPath"));
    auto text = TRY(args.text("text"));
    TRY(capcut_save_text(target, text));
    return path_answer(target);
}

Result<std::string> capcut_open_video_command(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    // Answers JSON null once the video is opened.
    TRY(capcut_open_video(app, source_path));
    return answer_null();
}

Result<std::string> capcut_save_original_reference_command(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    auto target_path = TRY(args.text("targetPath"));
    // Answers with the path that capcut_save_original_reference returns, not the targetPath
    // argument.
    return path_answer(TRY(capcut_save_original_reference(app, source_path, target_path)));
}

Result<std::string> capcut_send_project_command(const App& app, const Args& args) {
    auto job_id = TRY(args.text("jobUuid"));
    auto production_guide_id = TRY(args.text("productionGuideId"));
    // Both ids are passed as received; the answer is capcut_send_project's own.
    return capcut_send_project(app, job_id, production_guide_id);
}

// The three commands for files handed to the user are Mode::sync; every other entry is
// Mode::async.
constexpr CommandSpec kCommands[] = {
    // The media store.
    {"capcut_upload_recording", Mode::async, capcut_upload_recording_command},
    {"capcut_import_visual", Mode::async, capcut_import_visual_command},
    {"capcut_save_recorded_media", Mode::async, capcut_save_recorded_media_command},
    {"capcut_audio_preview", Mode::async, capcut_audio_preview_command},
    {"capcut_media_preview", Mode::async, capcut_media_preview_command},
    {"capcut_scene_thumbnail", Mode::async, capcut_scene_thumbnail_command},
    {"capcut_create_reference_clip", Mode::async, capcut_create_reference_clip_command},
    {"capcut_reference_clip_status", Mode::async, capcut_reference_clip_status_command},
    // Files handed to the user.
    {"capcut_save_text", Mode::sync, capcut_save_text_command},
    {"capcut_open_video", Mode::sync, capcut_open_video_command},
    {"capcut_save_original_reference", Mode::sync, capcut_save_original_reference_command},
    // The project install.
    {"capcut_send_project", Mode::async, capcut_send_project_command},
};

}  // namespace

// The span views a constexpr array at namespace scope, so it stays valid for the program's whole
// run.
std::span<const CommandSpec> capcut_project_commands() { return kCommands; }

}  // namespace kelvaro
