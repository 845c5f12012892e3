/*
 * Uploads a video's prepared audio for transcription as the middle step of the paid analysis,
 * after authorisation has stored a request UUID on the record. The audio file must resolve inside
 * the canonical account storage root, be non-empty and be within kAnalysisAudioMaxBytes; it is
 * sent as a multipart body with the request UUID. A success moves the record to "creating_job" for
 * the job creation; a refusal by the service marks it "analysis_failed" with the service's error
 * text.
 */
#include "library/analysis/transcribe.h"

#include <sys/stat.h>

#include <cerrno>

#include "account/api_request.h"
#include "account/service_transfer.h"
#include "account/session_token.h"
#include "account/storage_root.h"
#include "library/analysis/record_update.h"
#include "library/analysis/reply_member.h"
#include "library/store.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/json/reader.h"
#include "util/os_error.h"
#include "util/text/utf8.h"

namespace kelvaro {

namespace {

constexpr const char* kTranscribePath = "/analysis/transcribe.php";

// The service's error code as the user reads it: "invalid_audio" becomes "invalid audio".
std::string error_reply_text(const nlohmann::json& reply) {
    // A missing or non-string error member falls back to the generic text.
    std::string text = reply_text(reply, {"error"}).value_or("Transcription failed");
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

}  // namespace

Result<nlohmann::json> transcribe_video_audio(const App& app, const std::string& video_id,
                                              const std::string& request_uuid, const std::string& audio_path) {
    auto token = TRY(require_session_token(app));
    auto video = TRY(find_local_video(app, video_id));
    // A record with no request UUID never matches, so transcription needs a prior authorisation.
    if (video.analysis_request_uuid != request_uuid) return fail("Analysis request does not match this video.");

    auto root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));
    auto audio = fs::make_canonical(audio_path);
    if (!audio) return fail("Prepared audio is missing: " + audio.error());
    if (!fs::is_within(*audio, canonical_root)) return fail("Invalid prepared audio path.");
    struct stat info {};
    // The size is checked from stat first, so an oversized file is refused without being read; the
    // bounded read below still catches a file that grew in between.
    if (::stat(audio->c_str(), &info) != 0) return fail(os_error_text(errno));
    if (info.st_size == 0) return fail("Prepared audio is empty.");
    if (static_cast<std::uint64_t>(info.st_size) > kAnalysisAudioMaxBytes)
        return fail("Prepared audio exceeds the 24 MB Kelvaro limit.");
    auto bytes = fs::read_file_within(*audio, kAnalysisAudioMaxBytes);
    if (!bytes) return fail("Could not read prepared audio: " + bytes.error());
    if (!*bytes) return fail("Prepared audio exceeds the 24 MB Kelvaro limit.");  // grew while read

    std::vector<UploadPart> parts;
    parts.push_back({"request_uuid", request_uuid, std::nullopt, std::nullopt});
    parts.push_back({"audio", std::move(**bytes), std::string("kelvaro-audio.wav"), std::string("audio/wav")});
    ServiceCall call;
    call.post = true;
    call.path = kTranscribePath;
    call.token = &token;
    call.body = std::move(parts);
    auto reply = TRY(service_transfer(app, call, "Transcription network error: "));

    // The body is parsed before the status is checked, so a non-JSON error reply fails with the
    // parse text and the record is left as it was.
    auto value = TRY(reply_json(reply));
    if (reply.status < 200 || reply.status > 299) {
        std::string message = error_reply_text(value);
        TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
            stored.status = "analysis_failed";
            stored.analysis_error = message;
        }));
        return fail(std::move(message));
    }
    TRY(update_local_video(app, video_id, [&](LocalVideo& stored) {
        stored.status = "creating_job";
        stored.analysis_error.reset();
    }));
    return value;
}

}  // namespace kelvaro
