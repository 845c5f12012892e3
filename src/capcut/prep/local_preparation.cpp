/*
 * Builds the engine's input from the selected assets and runs the engine. For each asset in order,
 * run_local_preparation first checks its recording path. It then takes the word transcript from
 * the cache beside the asset while the transcript's timing still fits; otherwise transcribe makes
 * one. Each asset adds one source entry. Only after the loop are the engine files and input.json
 * written and run_local_engine started, so a failure on any asset leaves the job folder untouched.
 */
#include "capcut/prep/local_preparation.h"

#include "capcut/prep/engine_host.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/tools.h"
#include "capcut/prep/transcript.h"
#include "util/crypto/uuid.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/json/member.h"
#include "util/text/utf8.h"

namespace kelvaro::capcut {

namespace {

// Extracts, uploads and caches the transcript of one recording; the temporary MP3 is removed
// whatever the upload's outcome.
Result<nlohmann::json> transcribe(const App& app, const PreparationWork& work, const nlohmann::json& asset,
                                  const std::filesystem::path& recording, const std::filesystem::path& cache_path,
                                  const std::atomic<bool>* cancel) {
    emit_local_progress(app, work.production_guide_id, "Extracting audio locally for transcription…");
    // The MP3 lies in the asset folder beside the cache and is named with a fresh UUID, so two
    // runs on the same asset get different files.
    auto mp3 = cache_path.parent_path() / ("transcription-" + crypto::new_uuid_v4() + ".mp3");
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    // ffmpeg drops the video and writes mono 16 kHz audio at 48 kb/s; -nostdin and -y keep it from
    // reading input or asking before it overwrites.
    TRY(run_hidden_tool(ffmpeg,
                        {"-v", "error", "-nostdin", "-y", "-i", recording.string(), "-vn", "-ac", "1", "-ar", "16000",
                         "-b:a", "48k", mp3.string()},
                        cancel));
    // The upload steps run in an immediately invoked lambda, so every outcome they reach, success
    // or failure, passes through the removal below.
    auto uploaded = [&]() -> Result<nlohmann::json> {
        // An empty result here means the file is larger than kTranscriptionAudioLimit.
        auto bytes = TRY(fs::read_file_within(mp3, kTranscriptionAudioLimit));
        if (!bytes) return fail("Extracted audio exceeds the transcription limit.");
        emit_local_progress(app, work.production_guide_id, "Transcribing extracted audio. Your video stays on this laptop…");
        auto transcript = TRY(upload_transcription_audio(app, work.request_uuid,
                                                         json::member_or_null(asset, "asset_uuid").get<std::string>(),
                                                         std::move(*bytes)));
        TRY(check_fresh_transcript(transcript, json::member_or_null(asset, "duration_seconds")));
        // The transcript is cached only after check_fresh_transcript accepts it, so a refused
        // transcript never replaces the cache.
        TRY(write_json_atomically(cache_path, transcript));
        return transcript;
    }();
    std::error_code ignored;
    // Removal errors are ignored; the upload's own result is what is returned.
    std::filesystem::remove(mp3, ignored);
    return uploaded;
}

}  // namespace

Result<std::filesystem::path> checked_recording_path(const std::filesystem::path& capcut_local,
                                                     const nlohmann::json& asset) {
    auto* id = json::text_member(asset, "asset_uuid");
    auto* path = json::text_member(asset, "path");
    // Every missing or malformed member gives the same text.
    if (!id || !is_asset_id(*id) || !path) return fail(kRecordingPathText);
    std::filesystem::path recording(*path);
    if (!recording.is_absolute()) return fail(kRecordingPathText);
    // Both paths are canonicalised, so links and ".." cannot lead outside the folder. A path that
    // cannot be canonicalised, such as a missing file, is refused.
    auto folder = fs::make_canonical(asset_folder(capcut_local, *id));
    auto canonical = fs::make_canonical(recording);
    // The folder itself is no recording: only something below it counts.
    if (!folder || !canonical || *canonical == *folder || !fs::is_within(*canonical, *folder))
        return fail(kRecordingPathText);
    return *canonical;
}

Result<nlohmann::json> run_local_preparation(const App& app, const PreparationWork& work,
                                             const std::atomic<bool>* cancel) {
    auto capcut_local = TRY(capcut_local_dir(app));
    nlohmann::json sources = nlohmann::json::array();
    for (const auto& asset : work.assets) {
        auto* id = json::text_member(asset, "asset_uuid");
        if (!id) return fail("Recording hash missing");
        // Without a plan, every asset is transcribed; with a plan, only assets in speech_assets
        // are, and the others get an empty word list.
        bool transcribed = !work.plan_in_use || work.speech_assets.count(*id);
        auto recording = TRY(checked_recording_path(capcut_local, asset));

        nlohmann::json words = nlohmann::json::array();
        if (transcribed) {
            auto cache_path = asset_folder(capcut_local, *id) / "words-whisper-1.json";
            auto cached = read_json_file(cache_path);
            nlohmann::json transcript;
            // The cache is used only when it reads as JSON and its timing fits the asset's
            // duration, with a missing duration checked as 0. Otherwise a fresh transcription runs
            // and overwrites the cache.
            if (cached && transcript_timing_valid(*cached, json::number_member(asset, "duration_seconds").value_or(0))) {
                transcript = std::move(*cached);
            } else {
                transcript = TRY(transcribe(app, work, asset, recording, cache_path, cancel));
            }
            // A transcript without "words" gives null here.
            words = json::member_or_null(transcript, "words");
        }
        nlohmann::json source = nlohmann::json::object();
        source["asset_uuid"] = *id;
        source["path"] = text::utf8_repair(recording.string());
        source["duration"] = json::member_or_null(asset, "duration_seconds");
        // Flags missing from the record are passed on as null.
        for (const char* flag : {"has_audio", "has_video", "has_image"}) source[flag] = json::member_or_null(asset, flag);
        source["words"] = std::move(words);
        sources.push_back(std::move(source));
    }

    TRY(write_engine_files(work.job_folder));
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    auto ffprobe = TRY(runtime_tool_path(app, "ffprobe"));
    // The tool paths are repaired into UTF-8 because they become JSON strings; these are the same
    // runtime_tool_path results the sandbox's --allow-run list is built from.
    nlohmann::json input{{"blueprint", work.blueprint},
                         {"guide", work.guide},
                         {"mode", work.footage_mode},
                         {"sources", std::move(sources)},
                         {"media_plan", work.media_plan},
                         {"ffmpeg", text::utf8_repair(ffmpeg.string())},
                         {"ffprobe", text::utf8_repair(ffprobe.string())}};
    TRY(write_json_atomically(work.job_folder / "input.json", input));
    return run_local_engine(app, work.job_folder, work.production_guide_id, cancel);
}

}  // namespace kelvaro::capcut
