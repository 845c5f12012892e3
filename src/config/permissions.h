// The permission set of the window "main": which shell and plugin commands ("plugin:" +
// module + "|" + command) the app's own pages may call, and the execute scope of the
// companion-tool runner. The program's own commands are not in it. Constant; thread-safe.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kelvaro::config {

// The one window the set is granted to.
inline constexpr std::string_view kPermittedWindow = "main";

// Exact, case-sensitive: true when a page of the app's own origin in the window with this
// label may call the plugin command. Pages of any other origin may call nothing.
bool plugin_command_allowed(std::string_view full_name, std::string_view window_label);

// The 95 allowed names, in byte order.
std::span<const std::string_view> allowed_plugin_commands();

// One allow entry of the runner's execute scope.
struct ExecuteScopeEntry {
    std::string_view name;
    bool sidecar;
    // true: any argument list is admitted.
    bool args;
};

inline constexpr std::array<ExecuteScopeEntry, 4> kExecuteScope = {{
    {"binaries/ffmpeg", true, true},
    {"binaries/ffprobe", true, true},
    {"binaries/yt-dlp", true, true},
    {"binaries/deno", true, true},
}};

// The scope entry that admits running `name` with this sidecar flag, or nullptr.
const ExecuteScopeEntry* execute_scope_entry(std::string_view name, bool sidecar);

}  // namespace kelvaro::config
