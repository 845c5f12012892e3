// The companion-tool runner's run-to-completion command ("plugin:shell|execute"):
// {program: "binaries/ffprobe", args: [...], options: {sidecar: true}} runs the tool that lies
// beside the executable and answers {code, signal, stdout, stderr}. Only the configured tools,
// only as companion tools (sidecar true). No GTK; blocks until the tool ends, so it runs on a
// worker. Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/args.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr std::string_view kExecuteCommand = "plugin:shell|execute";

// The answer's compact JSON text, or the refusal or start failure text.
Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const Args& args);
Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const nlohmann::json& payload);

}  // namespace kelvaro
