/*
 * Binds LocalVideo to the generic record codec: the field table fixes the keys, their written
 * order and the array positions. The functions read one parsed value, one record text or the whole
 * library text, and write single records or lists, compact or pretty.
 */
#include "records/local_video.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro {

namespace {

using records::Field;
using V = LocalVideo;

// Positions from duration_seconds on may be left off the end of the array form.
constexpr bool tail = true;

// There are twenty-six positions. status, the eighth, is the last position an array must hold;
// every later entry carries the tail flag, so an array may stop after any position from status on.
// Writing still emits all twenty-six keys, absent ones as null and empty lists as [].
const Field<V> fields[] = {
    {"video_id", &V::video_id},
    {"original_filename", &V::original_filename},
    {"stored_filename", &V::stored_filename},
    {"display_name", &V::display_name},
    {"stored_path", &V::stored_path},
    {"source_url", &V::source_url},
    {"imported_at", &V::imported_at},
    {"status", &V::status},
    {"duration_seconds", &V::duration_seconds, tail},
    {"width", &V::width, tail},
    {"height", &V::height, tail},
    {"codec", &V::codec, tail},
    {"fps", &V::fps, tail},
    {"file_size_bytes", &V::file_size_bytes, tail},
    {"content_sha256", &V::content_sha256, tail},
    {"frames", &V::frames, tail},
    {"thumbnail_path", &V::thumbnail_path, tail},
    {"prepared_at", &V::prepared_at, tail},
    {"shot_boundaries", &V::shot_boundaries, tail},
    {"analysis_request_uuid", &V::analysis_request_uuid, tail},
    {"analysis_job_uuid", &V::analysis_job_uuid, tail},
    {"analysis_pricing_duration_seconds", &V::analysis_pricing_duration_seconds, tail},
    {"analysis_payment_source", &V::analysis_payment_source, tail},
    {"analysis_error", &V::analysis_error, tail},
    {"analyzed_at", &V::analyzed_at, tail},
    {"tessary", &V::tessary, tail},
};

const records::Shape<V> shape{"LocalVideo", fields};

}  // namespace

Result<LocalVideo> video_from_value(const nlohmann::json& value) { return records::record_from_value(value, shape); }
Result<LocalVideo> video_from_text(std::string_view text) { return records::parse_record(text, shape); }
Result<std::vector<LocalVideo>> parse_video_list(std::string_view text) {
    return records::parse_record_list(text, shape);
}

std::string video_to_compact(const LocalVideo& video) { return records::record_text(video, shape, json::Style::compact); }
std::string video_to_pretty(const LocalVideo& video) { return records::record_text(video, shape, json::Style::pretty); }
// Records keep their vector order in the array, and an empty vector writes an empty JSON array in
// either style.
std::string videos_to_json(const std::vector<LocalVideo>& videos) {
    return records::record_list_text(videos, shape, json::Style::compact);
}
std::string videos_to_pretty(const std::vector<LocalVideo>& videos) {
    return records::record_list_text(videos, shape, json::Style::pretty);
}

}  // namespace kelvaro
