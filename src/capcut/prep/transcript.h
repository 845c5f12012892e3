// Word transcripts of recordings: the cache words-whisper-1.json in each asset's folder, the
// timing rules a transcript must keep (a cached one answers yes or no, a fresh reply gets a
// message), and the upload of extracted speech audio to the service's transcription.
// Thread-safe, no state; the upload blocks.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// The largest extracted audio the transcription accepts, in bytes.
inline constexpr std::size_t kTranscriptionAudioLimit = 24'000'000;

// <capcut-local>/assets/<asset_uuid>/words-whisper-1.json. Fails with "Recording hash missing"
// when the record's asset_uuid is not an asset id, or with capcut_local_dir's text.
Result<std::filesystem::path> transcript_cache_path(const App& app, const nlohmann::json& asset);

// Whether a cached transcript may be used for a recording of `duration` seconds: a non-empty
// "words" list of texts whose finite starts never go back and whose ends lie between their
// start and duration + 0.5 s.
bool transcript_timing_valid(const nlohmann::json& transcript, double duration);

// The same rules for a fresh reply, with their messages; an empty list passes here. `duration`
// is the asset's duration_seconds as stored.
Result<void> check_fresh_transcript(const nlohmann::json& transcript, const nlohmann::json& duration);

// Uploads the MP3 for the authorised request; the reply's transcript (null when it has none),
// or the service's message, "Audio transcription failed", the session text or a transfer text.
Result<nlohmann::json> upload_transcription_audio(const App& app, const std::string& request_uuid,
                                                  const std::string& asset_sha256, std::string mp3);

}  // namespace kelvaro::capcut
