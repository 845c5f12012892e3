// The companion tools beside the program: where the Deno runtime, ffmpeg and ffprobe lie, and
// the hidden run of ffmpeg or ffprobe to completion. Only the program's own folder
// (Paths::tool_dir()) is searched, so no file in the working folder can become a tool. Nothing
// is cached: every call lists the folder again. Thread-safe, no state; run_hidden_tool blocks.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kDenoMissingText = "Bundled Deno runtime was not found. Reinstall or update Kelvaro.";

// At most this much of a child's standard error is kept.
inline constexpr std::size_t kStderrLimit = 65536;

// Whether a directory entry's name is the tool's: exactly `tool`, or `tool` + "-" and more,
// comparing ASCII letters without case; a name that is not UTF-8 never is.
bool is_tool_file_name(std::string_view name, std::string_view tool);

// The Deno runtime in the tool folder: the first file (links followed) in listing order named
// "deno" or "deno-…". Fails with "Bundled Deno runtime was not found. Reinstall or update Kelvaro.".
Result<std::filesystem::path> bundled_deno_path(const App& app);

// ffmpeg or ffprobe, looked for in the Deno runtime's folder in the same way. Fails with Deno's
// text, the system's text when the folder cannot be listed, or
// "Bundled <tool> was not found. Reinstall Kelvaro.".
Result<std::filesystem::path> runtime_tool_path(const App& app, std::string_view tool);

// Runs the tool with standard input empty and both outputs captured; its standard output when it
// exits with 0. Otherwise "Local media processing failed: " and the first 1200 characters of its
// standard error (invalid UTF-8 shown as U+FFFD), or the system's text when it cannot start. With
// `cancel`, the tool is killed and reaped once the flag is set.
Result<std::string> run_hidden_tool(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    const std::atomic<bool>* cancel = nullptr);

// A child's error output as the program shows it: valid UTF-8 as it is, anything else as the
// empty text (also when a limit cut a character in two).
std::string error_output_text(std::string bytes);

}  // namespace kelvaro::capcut
