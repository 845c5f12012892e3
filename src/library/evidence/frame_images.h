// The stored images of a prepared video handed to the page: the thumbnail and the prepared
// frame nearest to a time, as JPEG data URLs, and a digest over the first, middle and last
// prepared frames. Every file is read only after its canonical path has been found inside the
// account storage root. Nothing is written.
// Blocking (reads files); thread-safe, no lock.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The largest image handed out as a data URL, in bytes (exactly this many is accepted).
inline constexpr std::size_t kEvidenceImageMaxBytes = 5'000'000;

inline constexpr const char* kEvidenceDigestMethod = "sha256-first-middle-last-prepared-jpeg-v1";

// The sentences of one kind of stored image when it cannot be handed out.
struct StoredImageTexts {
    const char* not_found;  // followed by the system's text
    const char* outside;
    const char* too_large;
};

// Reads one stored image (a thumbnail, an evidence frame, a frame sent for analysis): its
// canonical path must lie inside `canonical_root` and the file may hold at most `max_bytes`.
// A failed metadata or file read gives the system's text alone.
Result<std::string> read_stored_image(const std::string& path, const std::filesystem::path& canonical_root,
                                      std::size_t max_bytes, const StoredImageTexts& texts);

// A prepared frame's time: its time_seconds when that is a JSON number, else 0.
double frame_time(const nlohmann::json& frame);

// A prepared frame's path when the frame is an object whose path is a JSON string, else null.
const std::string* frame_path(const nlohmann::json& frame);

// The thumbnail as "data:image/jpeg;base64,..."; none when the record has no thumbnail.
Result<std::optional<std::string>> thumbnail_data_url(const App& app, const std::string& video_id);

// {"data_url", "frame_index", "time_seconds"} of the frame nearest to the time (the earliest on
// a tie), or null when the record has no frames.
Result<nlohmann::json> nearest_frame_data_url(const App& app, const std::string& video_id, double time_seconds);

// {"digest", "frames_used", "method"}.
Result<nlohmann::json> video_visual_evidence_digest(const App& app, const std::string& video_id);

}  // namespace kelvaro
