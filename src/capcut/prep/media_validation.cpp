/*
 * Lists the media files that a ready engine result names in its scenes, recording layers and music
 * file. Repeated names are dropped, and each remaining file is probed with ffprobe in list order,
 * stopping at the first failure. A name must be one plain component, and its canonical path, when
 * it resolves, must stay inside the canonical Payload/Media folder. The probe's format duration
 * must parse as a positive finite number, and a stream of the expected kind must be present. Where
 * the result gives a length, the probed length must lie within kTolerance of it.
 */
#include "capcut/prep/media_validation.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capcut/prep/tools.h"
#include "util/fs/containment.h"
#include "util/json/member.h"
#include "util/json/reader.h"

namespace kelvaro::capcut {

namespace {

// Seconds either way that a probed length may differ from the result's: 10.0 against 10.12 passes,
// but against 10.2 it fails.
constexpr double kTolerance = 0.15;

struct MediaCheck {
    std::string name;
    const char* kind;  // "video" or "audio"
    // Empty when the result gives no length, as for every scene audio file; then only the stream
    // kind and a usable duration are checked.
    std::optional<double> duration;
};

std::vector<MediaCheck> media_checks(const nlohmann::json& result) {
    std::vector<MediaCheck> checks;
    auto add = [&](const std::string* name, const char* kind, std::optional<double> duration) {
        if (name) checks.push_back({*name, kind, duration});
    };
    if (auto* scenes = json::array_member(result, "scenes")) {
        for (const auto& scene : *scenes) {
            // A scene's visual_file_duration is used first; its plain duration is used only when
            // that member is missing.
            auto expected = json::number_member(scene, "visual_file_duration");
            if (!expected) expected = json::number_member(scene, "duration");
            add(json::text_member(scene, "visual_filename"), "video", expected);
            if (auto* audio = json::array_member(scene, "audio_files"))
                for (const auto& file : *audio) add(json::text_member(file, "filename"), "audio", std::nullopt);
        }
    }
    if (auto* layers = json::array_member(result, "recording_layers"))
        for (const auto& layer : *layers)
            add(json::text_member(layer, "filename"), "video", json::number_member(layer, "duration"));
    add(json::text_member(result, "music_file"), "audio", json::number_member(result, "duration"));
    return checks;
}

bool is_media_name(const std::string& name) {
    // Letters, digits, '-', '.' and '_' keep the name free of separators; '..' alone is refused
    // because it would name the parent.
    if (name.empty() || name == "..") return false;
    for (char c : name) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

// A decimal number as ffprobe writes one; none for "N/A" or anything else.
std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // Text with anything after the number, such as "12.5s", or with no number at all, stops strtod
    // short of the end and yields none.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

Result<void> check_file(const std::filesystem::path& ffprobe, const std::filesystem::path& media,
                        const std::filesystem::path& canonical_media, const MediaCheck& check,
                        const std::atomic<bool>* cancel) {
    constexpr const char* kInvalidName = "Prepared media filename is invalid.";
    if (!is_media_name(check.name)) return fail(kInvalidName);
    auto path = media / check.name;
    // A missing file goes on to the probe, which names the fault; a link leading out does not.
    if (auto canonical = fs::make_canonical(path); canonical && !fs::is_within(*canonical, canonical_media))
        return fail(kInvalidName);

    auto output = run_hidden_tool(ffprobe, {"-v", "error", "-show_format", "-show_streams", "-of", "json", path.string()},
                                  cancel);
    if (!output) return fail(check.name + " could not be validated. Prepare the project again. " + output.error());
    auto probe = json::parse_strict(*output);
    if (!probe) return fail("Media validation failed for " + check.name + ": " + probe.error());
    auto* format = json::member(*probe, "format");
    auto* duration_text = format ? json::text_member(*format, "duration") : nullptr;
    std::optional<double> duration;
    if (duration_text) duration = decimal(*duration_text);
    if (!duration || !std::isfinite(*duration) || *duration <= 0)
        return fail(check.name + " contains no usable media. Prepare the project again.");
    std::string incomplete = check.name + " has an incomplete " + check.kind + " track. Prepare the project again.";
    bool has_kind = false;
    if (auto* streams = json::array_member(*probe, "streams")) {
        for (const auto& stream : *streams)
            if (json::member_is(stream, "codec_type", check.kind)) has_kind = true;
    }
    if (!has_kind) return fail(incomplete);
    // Example: the result says 8.0 s and the probe says 8.2 s; the difference of 0.2 exceeds 0.15,
    // so the file is reported as incomplete even though its stream is present.
    if (check.duration && std::abs(*duration - *check.duration) > kTolerance) return fail(incomplete);
    return {};
}

}  // namespace

Result<void> validate_prepared_media(const App& app, const std::filesystem::path& job_folder,
                                     const nlohmann::json& result, const std::atomic<bool>* cancel) {
    // Any other status, or no status at all, passes with no probe and no tool lookup.
    if (!json::member_is(result, "status", "ready")) return {};
    auto media = job_folder / "Payload" / "Media";
    // The tool is looked up before any file, so a missing ffprobe fails a ready result even when
    // it names no media.
    auto ffprobe = TRY(runtime_tool_path(app, "ffprobe"));
    // Payload and Media themselves are taken as named, so a link in their place leads nowhere.
    auto canonical_media = TRY(fs::make_canonical(job_folder)) / "Payload" / "Media";
    std::set<std::string> seen;
    for (const auto& check : media_checks(result)) {
        // A name listed twice is probed only once, with its first entry's kind and length; later
        // entries with another kind or length go unchecked.
        if (!seen.insert(check.name).second) continue;
        TRY(check_file(ffprobe, media, canonical_media, check, cancel));
    }
    return {};
}

}  // namespace kelvaro::capcut
