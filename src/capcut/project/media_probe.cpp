/*
 * Runs ffprobe on a media file and reads its JSON report into a MediaProbe. probe_media_file finds
 * the tool, runs it with probe_arguments and hands the text to read_probe_output. That reader
 * checks the container's duration text before it looks at any stream.
 */
#include "capcut/project/media_probe.h"

#include <charconv>
#include <cmath>

#include "capcut/prep/tools.h"
#include "capcut/project/path_text.h"
#include "util/json/member.h"
#include "util/json/reader.h"

namespace kelvaro::capcut {

namespace {

// A decimal text in ordinary or exponent form, wholly a number; none otherwise ("N/A").
std::optional<double> decimal_value(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Example: "12.5" gives 12.5 and "1e1" gives 10, while "N/A", "12s" (trailing text) and the
    // empty string give none.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::uint64_t dimension(const nlohmann::json& stream, const char* key) {
    auto found = json::member(stream, key);
    // A missing, fractional or text width counts as 0, and so does a negative one below.
    if (!found || !found->is_number_integer()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    auto value = found->get<std::int64_t>();
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

}  // namespace

std::vector<std::string> probe_arguments(const std::filesystem::path& file) {
    return {"-v", "error", "-show_format", "-show_streams", "-of", "json", path_text(file)};
}

Result<MediaProbe> read_probe_output(const std::string& output) {
    auto value = TRY(json::parse_strict(output));
    auto* format = json::object_member(value, "format");
    auto* duration = format ? json::text_member(*format, "duration") : nullptr;
    if (!duration) return fail(kDurationMissingText);
    auto seconds = decimal_value(*duration);
    if (!seconds) return fail(kDurationMissingText);
    // The accepted range is (0, 1800] seconds: "1800.0" passes, while "1800.5", "0" and "inf" are
    // refused.
    if (!std::isfinite(*seconds) || *seconds <= 0 || *seconds > 1800) return fail(kDurationLimitText);
    auto* streams = json::array_member(value, "streams");
    if (!streams) return fail("Media streams missing");

    MediaProbe probe;
    probe.duration_seconds = *seconds;
    bool sized = false;
    for (const auto& stream : *streams) {
        auto* type = json::text_member(stream, "codec_type");
        // A stream without a codec_type text is skipped, and later audio or video streams still
        // count.
        if (!type) continue;
        if (*type == "audio") probe.has_audio = true;
        if (*type == "video") {
            probe.has_video = true;
            // Only the first video stream sets the size; a later picture stream only confirms
            // has_video.
            if (!sized) {
                probe.width = dimension(stream, "width");
                probe.height = dimension(stream, "height");
                sized = true;
            }
        }
    }
    return probe;
}

Result<MediaProbe> probe_media_file(const App& app, const std::filesystem::path& file) {
    auto ffprobe = TRY(runtime_tool_path(app, "ffprobe"));
    auto output = TRY(run_hidden_tool(ffprobe, probe_arguments(file)));
    return read_probe_output(output);
}

}  // namespace kelvaro::capcut
