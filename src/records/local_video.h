// LocalVideo: one video of the local library (an element of library.json). The codec checks the
// shape of a record only (which keys, which JSON kinds); it never looks at the contents.
// Readers and writers are pure functions: thread-safe, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json/reader.h"
#include "util/result.h"

namespace kelvaro {

struct LocalVideo {
    std::string video_id;
    std::string original_filename;
    std::string stored_filename;
    std::string display_name;
    std::string stored_path;
    std::optional<std::string> source_url;
    std::string imported_at;
    std::string status;
    std::optional<double> duration_seconds;
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    std::optional<std::string> codec;
    std::optional<double> fps;
    std::optional<std::uint64_t> file_size_bytes;
    std::optional<std::string> content_sha256;
    std::vector<nlohmann::json> frames;  // PreparedFrame objects, passed through as values
    std::optional<std::string> thumbnail_path;
    std::optional<std::string> prepared_at;
    std::vector<double> shot_boundaries;
    std::optional<std::string> analysis_request_uuid;
    std::optional<std::string> analysis_job_uuid;
    std::optional<double> analysis_pricing_duration_seconds;
    std::optional<std::string> analysis_payment_source;
    std::optional<std::string> analysis_error;
    std::optional<std::string> analyzed_at;
    std::optional<nlohmann::json> tessary;  // present never holds null: null reads as absent
};

// library.json keeps each record inside its list, so a free-form field's value opens at the
// third level of the text: it may nest at most this deep for the library to read back.
inline constexpr int kMaxLibraryFieldDepth = json::max_depth - 2;

// The argument road: a value the shell already parsed. Messages carry no position.
Result<LocalVideo> video_from_value(const nlohmann::json& value);
// One record that is the whole text (white space around it allowed).
Result<LocalVideo> video_from_text(std::string_view text);
// The whole text of library.json: all records, or the first failure and none.
Result<std::vector<LocalVideo>> parse_video_list(std::string_view text);

std::string video_to_compact(const LocalVideo& video);
std::string video_to_pretty(const LocalVideo& video);
// The reply of list_local_videos (compact).
std::string videos_to_json(const std::vector<LocalVideo>& videos);
// The text of library.json (pretty, no line break at the end).
std::string videos_to_pretty(const std::vector<LocalVideo>& videos);

}  // namespace kelvaro
