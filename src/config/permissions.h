// The execute scope of the companion-tool runner: which configured tools it may start. (The
// window's permission set is the plugin rows of the command table.) Constant; thread-safe.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace kelvaro::config {

// The one window the set is granted to.
inline constexpr std::string_view kPermittedWindow = "main";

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
