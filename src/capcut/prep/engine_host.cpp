/*
 * Hosts the preparation engine. write_engine_files fills the job folder with the built-in modules,
 * the templates and an optional placeholder font. After that, run_local_engine starts Deno on
 * engine.mjs and input.json under a fixed sandbox. Standard-output lines become progress events as
 * they arrive. After a zero exit, result.json is read and its media are validated before the value
 * is returned. The font comes from an environment variable or from fontconfig.
 */
#include "capcut/prep/engine_host.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>

#include "capcut/engine/engine_files.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/media_validation.h"
#include "capcut/prep/tools.h"
#include "platform/process/child_process.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/create_dirs.h"
#include "util/json/member.h"
#include "util/json/reader.h"
#include "util/json/write.h"

namespace kelvaro::capcut {

namespace {

// fontconfig's file for a family, when its best match is a file.
std::optional<std::filesystem::path> matched_font_file(const char* family) {
    // Each call loads a fresh fontconfig configuration, and the owner destroys it on every return,
    // so nothing is kept between calls.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config_owner(config, FcConfigDestroy);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>(family)), FcPatternDestroy);
    if (!pattern) return std::nullopt;
    // Configuration and default substitutions fill in the pattern before matching, the order
    // fontconfig expects for FcFontMatch.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(config, pattern.get(), &result),
                                                                   FcPatternDestroy);
    if (!match) return std::nullopt;
    FcChar8* file = nullptr;
    // A match with no file name gives none.
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    std::filesystem::path path(reinterpret_cast<const char*>(file));
    std::error_code error;
    // A path that is not a regular file, or that cannot be checked, gives none, so the caller only
    // receives paths of existing regular files.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace

void emit_local_progress(const App& app, std::string_view production_guide_id, std::string_view message) {
    nlohmann::json payload{{"message", message}, {"production_guide_id", production_guide_id}};
    app.events.emit("capcut-local-progress", json::to_compact(payload));
}

std::optional<std::filesystem::path> placeholder_font() {
    // A set but empty variable turns the placeholder off without falling back to fontconfig; a
    // non-empty value is taken as given and is not checked here.
    if (const char* chosen = std::getenv("KELVARO_PLACEHOLDER_FONT")) {
        if (*chosen == '\0') return std::nullopt;
        return std::filesystem::path(chosen);
    }
    // DejaVu Sans is tried only when Arial yields no usable file.
    if (auto arial = matched_font_file("Arial")) return arial;
    return matched_font_file("DejaVu Sans");
}

Result<void> write_engine_files(const std::filesystem::path& job_folder) {
    // The templates folder is made first so that names such as "templates/empty.json" have a
    // parent; the first write that fails stops the loop.
    TRY(fs::create_dir_all(job_folder / "templates"));
    for (const auto& file : engine_files()) TRY(fs::write_file_atomically(job_folder / file.name, file.bytes));
    auto font = placeholder_font();
    // A missing font is not a failure: the folder is then left without placeholder-font.ttf. An
    // error while checking the path counts as missing.
    if (!font) return {};
    std::error_code missing;
    if (!std::filesystem::exists(*font, missing)) return {};
    return fs::copy_file_atomically(job_folder / "placeholder-font.ttf", *font);
}

std::vector<std::string> engine_arguments(const std::filesystem::path& capcut_local,
                                          const std::filesystem::path& job_folder,
                                          const std::filesystem::path& ffmpeg, const std::filesystem::path& ffprobe) {
    // Deno gets no network and no prompts, reads only capcut-local, writes only the job folder,
    // and may run only the two given tools. The last three arguments are the script, its input and
    // the job folder.
    return {"run",
            "--no-config",
            "--no-lock",
            "--no-prompt",
            "--deny-net",
            "--allow-env",
            "--allow-read=" + capcut_local.string(),
            "--allow-write=" + job_folder.string(),
            "--allow-run=" + ffmpeg.string() + "," + ffprobe.string(),
            (job_folder / "engine.mjs").string(),
            (job_folder / "input.json").string(),
            job_folder.string()};
}

Result<nlohmann::json> run_local_engine(const App& app, const std::filesystem::path& job_folder,
                                        const std::string& production_guide_id, const std::atomic<bool>* cancel) {
    auto deno = TRY(bundled_deno_path(app));
    auto ffmpeg = TRY(runtime_tool_path(app, "ffmpeg"));
    auto ffprobe = TRY(runtime_tool_path(app, "ffprobe"));
    auto capcut_local = TRY(capcut_local_dir(app));

    platform::RunOptions options;
    options.cwd = job_folder;
    options.cancel = cancel;
    options.extra_env = {{"DENO_NO_UPDATE_CHECK", "1"}};
    options.own_process_group = true;
    options.stderr_limit = kStderrLimit;
    // Each stdout line is parsed strictly; lines that are not JSON, or that lack a text "message",
    // are dropped. Capturing by reference holds because run_process blocks until the engine ends.
    options.on_stdout_line = [&](std::string_view line) {
        auto value = json::parse_strict(line);
        if (!value) return;
        if (auto* message = json::text_member(*value, "message")) emit_local_progress(app, production_guide_id, *message);
    };
    auto outcome = TRY(platform::run_process(deno, engine_arguments(capcut_local, job_folder, ffmpeg, ffprobe), options));
    // A non-zero exit fails with the engine's standard error, limited by kStderrLimit, put through
    // error_output_text.
    if (outcome.code != 0) return fail("Local project preparation failed: " + error_output_text(std::move(outcome.err)));

    auto result = TRY(read_json_file(job_folder / "result.json"));
    // The result is returned only after validate_prepared_media accepts it; a cancel also reaches
    // that check.
    emit_local_progress(app, production_guide_id, "Validating prepared audio and video files…");
    TRY(validate_prepared_media(app, job_folder, result, cancel));
    return result;
}

}  // namespace kelvaro::capcut
