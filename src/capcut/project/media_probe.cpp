#include "capcut/project/media_probe.h"

#include <charconv>
#include <cmath>

#include "capcut/prep/tools.h"
#include "capcut/project/path_text.h"
#include "util/json/reader.h"

namespace kelvaro::capcut {

namespace {

// A decimal text in ordinary or exponent form, wholly a number; none otherwise ("N/A").
std::optional<double> decimal_value(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::uint64_t dimension(const nlohmann::json& stream, const char* key) {
    auto found = stream.find(key);
    if (found == stream.end() || !found->is_number_integer()) return 0;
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
    const nlohmann::json* duration = nullptr;
    if (value.is_object()) {
        auto format = value.find("format");
        if (format != value.end() && format->is_object()) {
            auto found = format->find("duration");
            if (found != format->end()) duration = &*found;
        }
    }
    if (!duration || !duration->is_string()) return fail(kDurationMissingText);
    auto seconds = decimal_value(duration->get<std::string>());
    if (!seconds) return fail(kDurationMissingText);
    if (!std::isfinite(*seconds) || *seconds <= 0 || *seconds > 1800) return fail(kDurationLimitText);
    auto streams = value.find("streams");
    if (streams == value.end() || !streams->is_array()) return fail("Media streams missing");

    MediaProbe probe;
    probe.duration_seconds = *seconds;
    bool sized = false;
    for (const auto& stream : *streams) {
        if (!stream.is_object()) continue;
        auto type = stream.find("codec_type");
        if (type == stream.end() || !type->is_string()) continue;
        if (*type == "audio") probe.has_audio = true;
        if (*type == "video") {
            probe.has_video = true;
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
