/*
 * Checks transcript word timings and uploads extracted speech audio for transcription.
 * timing_fault holds the shared rules. transcript_timing_valid turns them into a yes or no for
 * cached transcripts and also rejects a missing or empty list, while check_fresh_transcript turns
 * the first fault into the failure text. upload_transcription_audio sends a multipart POST with
 * the session token and returns the reply's transcription member.
 */
#include "capcut/prep/transcript.h"

#include <cmath>
#include <optional>

#include "account/api_request.h"
#include "account/service_transfer.h"
#include "account/session_token.h"
#include "capcut/prep/local_asset.h"
#include "capcut/prep/local_store.h"
#include "util/json/member.h"

namespace kelvaro::capcut {

namespace {

constexpr const char* kTimestampsText = "Invalid narration timestamps. Retry transcription.";

// The first rule a word list breaks, as the fresh reply's message; none when it keeps them all.
std::optional<std::string> timing_fault(const nlohmann::json& words, double duration) {
    // previous_start begins at 0, so the first word's start must not be negative. Starts 1.0 then
    // 0.8 fail at the second word.
    double previous_start = 0;
    for (const auto& word : words) {
        auto start = json::number_member(word, "start");
        if (!start) return "Word start missing";
        auto end = json::number_member(word, "end");
        if (!end) return "Word end missing";
        double s = *start, e = *end;
        // NaN and infinite times fail. With duration 10, an end of 10.4 passes and 10.6 fails.
        if (!std::isfinite(s) || !std::isfinite(e) || s < previous_start || e < s || e > duration + 0.5)
            return kTimestampsText;
        // The text is checked after the times, so a missing word text gets the same message as bad
        // timing.
        if (!json::text_member(word, "word")) return kTimestampsText;
        previous_start = s;
    }
    return std::nullopt;
}

}  // namespace

Result<std::filesystem::path> transcript_cache_path(const App& app, const nlohmann::json& asset) {
    auto* id = json::text_member(asset, "asset_uuid");
    // asset_uuid must pass is_asset_id before it becomes a folder name.
    if (!id || !is_asset_id(*id)) return fail("Recording hash missing");
    return asset_folder(TRY(capcut_local_dir(app)), *id) / "words-whisper-1.json";
}

bool transcript_timing_valid(const nlohmann::json& transcript, double duration) {
    auto* words = json::array_member(transcript, "words");
    return words && !words->empty() && !timing_fault(*words, duration);
}

Result<void> check_fresh_transcript(const nlohmann::json& transcript, const nlohmann::json& duration) {
    auto* words = json::array_member(transcript, "words");
    if (!words) return fail("Transcription word timestamps missing");
    // A stored duration that is null or a string fails here rather than being read as a number.
    if (!duration.is_number()) return fail("Recording duration missing");
    if (auto fault = timing_fault(*words, duration.get<double>())) return fail(std::move(*fault));
    return {};
}

Result<nlohmann::json> upload_transcription_audio(const App& app, const std::string& request_uuid,
                                                  const std::string& asset_sha256, std::string mp3) {
    auto token = TRY(require_session_token(app));
    std::vector<UploadPart> parts;
    parts.push_back({"request_uuid", request_uuid, std::nullopt, std::nullopt});
    parts.push_back({"asset_sha256", asset_sha256, std::nullopt, std::nullopt});
    // The parts go out in order: the two text fields, then the MP3 with its file name and media
    // type.
    parts.push_back({"file", std::move(mp3), std::string("extracted-audio.mp3"), std::string("audio/mpeg")});
    ServiceCall call;
    call.post = true;
    call.path = "/video-prep/audio.php";
    call.token = &token;
    call.body = std::move(parts);
    auto reply = TRY(service_transfer(app, call, "Network error: "));

    // The body is parsed before the status is checked, so an error reply that is not JSON fails
    // with reply_json's text.
    auto value = TRY(reply_json(reply));
    if (reply.status < 200 || reply.status > 299) {
        // "message" wins over "error", and either is used only when it is a string.
        auto* deciding = json::member(value, "message");
        if (!deciding) deciding = json::member(value, "error");
        if (deciding && deciding->is_string()) return fail(deciding->get<std::string>());
        return fail("Audio transcription failed");
    }
    // A successful reply without a transcription answers JSON null.
    return json::member_or_null(value, "transcription");
}

}  // namespace kelvaro::capcut
