/*
 * Adapts the library and analysis functions to the command table. Each handler reads its named
 * arguments from Args, calls one function, and turns the result into answer text with
 * video_to_compact, answer_json, answer_text, answer_optional_text or answer_ok. TRY returns the
 * first failure unchanged, so argument errors and operation errors both reach the caller as the
 * command's failure. video_commands exposes kCommands, where each entry's Mode chooses between
 * running on the calling thread, on the blocking pool or as an async task.
 */
#include "library/video/commands.h"

#include "command/answer.h"
#include "library/analysis/analysis_job.h"
#include "library/analysis/pricing.h"
#include "library/analysis/transcribe.h"
#include "library/evidence/evidence_folder.h"
#include "library/evidence/frame_images.h"
#include "library/import/delete_video.h"
#include "library/import/identify_video.h"
#include "library/import/import_video.h"
#include "library/inbox/video_inbox.h"
#include "library/inbox/web_tessary.h"

namespace kelvaro {

namespace {

// Arguments are read in parameter order before anything else runs, so a refused argument wins
// over every check of the operation, the missing session included.

Result<std::string> import_local_video_command(const App& app, const Args& args) {
    // sourcePath is read with text and the other two with optional_text, all before
    // import_local_video runs.
    auto source_path = TRY(args.text("sourcePath"));
    auto source_url = TRY(args.optional_text("sourceUrl"));
    auto source_title = TRY(args.optional_text("sourceTitle"));
    // The new record is answered in compact form, as sync_video_analysis's record is.
    return video_to_compact(TRY(import_local_video(app, source_path, source_url, source_title)));
}

Result<std::string> find_local_video_by_sha256_command(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    // Whatever find_local_video_by_sha256 returns is wrapped by answer_json.
    return answer_json(TRY(find_local_video_by_sha256(app, source_path)));
}

Result<std::string> delete_local_video_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // Deletion yields no value, so success answers answer_ok.
    TRY(delete_local_video(app, video_id));
    return answer_ok();
}

Result<std::string> ensure_evidence_directory_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // The folder is answered as plain text through answer_text.
    return answer_text(TRY(ensure_evidence_directory(app, video_id)));
}

Result<std::string> reset_evidence_directory_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    return answer_text(TRY(reset_evidence_directory(app, video_id)));
}

Result<std::string> thumbnail_data_url_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // answer_optional_text is used because thumbnail_data_url's result is optional.
    return answer_optional_text(TRY(thumbnail_data_url(app, video_id)));
}

Result<std::string> nearest_frame_data_url_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // timeSeconds is read as a double after videoId, so a refused videoId is reported before a bad
    // time.
    auto time_seconds = TRY(args.f64("timeSeconds"));
    return answer_json(TRY(nearest_frame_data_url(app, video_id, time_seconds)));
}

Result<std::string> video_visual_evidence_digest_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    return answer_json(TRY(video_visual_evidence_digest(app, video_id)));
}

Result<std::string> remove_analysis_audio_command(const App& app, const Args& args) {
    // Keyed by audioPath rather than a video id.
    auto audio_path = TRY(args.text("audioPath"));
    return answer_json(TRY(remove_analysis_audio(app, audio_path)));
}

Result<std::string> quote_video_analysis_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    return answer_json(TRY(quote_video_analysis(app, video_id)));
}

Result<std::string> authorize_video_analysis_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    return answer_json(TRY(authorize_video_analysis(app, video_id)));
}

Result<std::string> transcribe_video_audio_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // Three texts are read in the order videoId, requestUuid, audioPath; the first one refused is
    // the one reported.
    auto request_uuid = TRY(args.text("requestUuid"));
    auto audio_path = TRY(args.text("audioPath"));
    return answer_json(TRY(transcribe_video_audio(app, video_id, request_uuid, audio_path)));
}

Result<std::string> create_video_analysis_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    return answer_json(TRY(create_video_analysis(app, video_id)));
}

Result<std::string> sync_video_analysis_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    // Answers the synced record itself, compacted, rather than a JSON result.
    return video_to_compact(TRY(sync_video_analysis(app, video_id)));
}

// The Args are ignored: listing the inbox needs only the session.
Result<std::string> desktop_video_inbox_command(const App& app, const Args&) {
    return answer_json(TRY(desktop_video_inbox(app)));
}

Result<std::string> desktop_video_inbox_status_command(const App& app, const Args& args) {
    auto inbox_uuid = TRY(args.text("inboxUuid"));
    auto status = TRY(args.text("status"));
    // tessaryUuid and errorCode are optional; when absent they reach the posted body as null.
    auto tessary_uuid = TRY(args.optional_text("tessaryUuid"));
    auto error_code = TRY(args.optional_text("errorCode"));
    return answer_json(TRY(desktop_video_inbox_status(app, inbox_uuid, status, tessary_uuid, error_code)));
}

Result<std::string> desktop_web_tessarys_command(const App& app, const Args&) {
    return answer_json(TRY(desktop_web_tessarys(app)));
}

Result<std::string> import_web_tessary_command(const App& app, const Args& args) {
    // The whole item is passed on as JSON; import_web_tessary checks its members.
    auto item = TRY(args.json("item"));
    return answer_json(TRY(import_web_tessary(app, item)));
}

// The two image reads run on the blocking pool, not the main thread: each reads the whole
// library to find its video (a large library takes a noticeable fraction of a second), and the
// page asks for them one per row or frame, which on the main thread froze the window each time.
constexpr CommandSpec kCommands[] = {
    {"import_local_video", Mode::sync, import_local_video_command},
    {"find_local_video_by_sha256", Mode::sync, find_local_video_by_sha256_command},
    {"delete_local_video", Mode::sync, delete_local_video_command},
    {"ensure_evidence_directory", Mode::sync, ensure_evidence_directory_command},
    {"reset_evidence_directory", Mode::sync, reset_evidence_directory_command},
    {"thumbnail_data_url", Mode::blocking, thumbnail_data_url_command},
    {"nearest_frame_data_url", Mode::blocking, nearest_frame_data_url_command},
    {"video_visual_evidence_digest", Mode::sync, video_visual_evidence_digest_command},
    {"remove_analysis_audio", Mode::sync, remove_analysis_audio_command},
    {"quote_video_analysis", Mode::async, quote_video_analysis_command},
    {"authorize_video_analysis", Mode::async, authorize_video_analysis_command},
    {"transcribe_video_audio", Mode::async, transcribe_video_audio_command},
    {"create_video_analysis", Mode::async, create_video_analysis_command},
    {"sync_video_analysis", Mode::async, sync_video_analysis_command},
    {"desktop_video_inbox", Mode::async, desktop_video_inbox_command},
    {"desktop_video_inbox_status", Mode::async, desktop_video_inbox_status_command},
    {"desktop_web_tessarys", Mode::async, desktop_web_tessarys_command},
    {"import_web_tessary", Mode::async, import_web_tessary_command},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const CommandSpec> video_commands() { return kCommands; }

}  // namespace kelvaro
