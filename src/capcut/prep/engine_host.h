// The native host of the preparation engine: writes the engine's modules, draft templates and a
// placeholder font into the job folder, runs the engine under Deno with a fixed sandbox command
// line, turns its progress lines into "capcut-local-progress" events as they arrive, and reads
// and checks its result. Deno leads a process group of its own (its ffmpeg and ffprobe join
// it), killed and reaped however the run ends. Blocking; thread-safe, no shared state.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Sends "capcut-local-progress" {message, production_guide_id}.
void emit_local_progress(const App& app, std::string_view production_guide_id, std::string_view message);

// The font that letters placeholder pictures: KELVARO_PLACEHOLDER_FONT when set (empty: none),
// else fontconfig's match for "Arial", else for "DejaVu Sans"; none when nothing is found.
std::optional<std::filesystem::path> placeholder_font();

// Writes templates/<name>.json, the modules and placeholder-font.ttf; the system's text of the
// first failure.
Result<void> write_engine_files(const std::filesystem::path& job_folder);

// The engine's twelve arguments after the program.
std::vector<std::string> engine_arguments(const std::filesystem::path& capcut_local,
                                          const std::filesystem::path& job_folder,
                                          const std::filesystem::path& ffmpeg, const std::filesystem::path& ffprobe);

// Runs the engine in the job folder and answers its checked result.json value. `cancel` kills
// the run (the program is stopping).
Result<nlohmann::json> run_local_engine(const App& app, const std::filesystem::path& job_folder,
                                        const std::string& production_guide_id,
                                        const std::atomic<bool>* cancel = nullptr);

}  // namespace kelvaro::capcut
