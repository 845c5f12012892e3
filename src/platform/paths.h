// The folders the program uses, resolved from the environment on each call so that tests and
// kelvaro-ipc follow the XDG variables they are given. Thread-safe: no state beyond the tool folder.
#pragma once

#include <filesystem>
#include <memory>

#include "util/result.h"

namespace kelvaro::platform {

class Paths {
public:
    virtual ~Paths() = default;
    // Per-user data: $XDG_DATA_HOME/ai.kelvaro.desktop (default ~/.local/share/ai.kelvaro.desktop).
    virtual Result<std::filesystem::path> app_data_dir() const = 0;
    // The user's Downloads folder from the XDG user dirs (~/Downloads by default).
    virtual Result<std::filesystem::path> downloads_dir() const = 0;
    // Where private scratch folders are made ($XDG_RUNTIME_DIR, else the cache folder).
    virtual Result<std::filesystem::path> scratch_root() const = 0;
    // The program's cache folder: $XDG_CACHE_HOME/ai.kelvaro.desktop (default ~/.cache/...).
    // Where diagnostics of failed renders are kept.
    virtual Result<std::filesystem::path> cache_dir() const { return scratch_root(); }
    // The folder of the running executable, where the companion tools lie.
    virtual std::filesystem::path tool_dir() const = 0;
    // CapCut's projects folder (never created here): $LOCALAPPDATA/CapCut/User Data/Projects/
    // com.lveditor.draft when LOCALAPPDATA is set and non-empty (a compatibility layer's
    // AppData/Local), else the same piece under the XDG data home. Fails with
    // kLocalAppDataUnavailableText when LOCALAPPDATA is not UTF-8 or not absolute, or when there
    // is no data home.
    virtual Result<std::filesystem::path> capcut_projects_dir() const = 0;
};

inline constexpr const char* kLocalAppDataUnavailableText = "LOCALAPPDATA is unavailable.";
inline constexpr const char* kCapCutProjectsPiece = "CapCut/User Data/Projects/com.lveditor.draft";

// The rule of capcut_projects_dir, given LOCALAPPDATA's value (null when unset) and the data home.
Result<std::filesystem::path> capcut_projects_dir_from(const char* local_app_data,
                                                       const Result<std::filesystem::path>& data_home);

std::unique_ptr<Paths> make_linux_paths(std::filesystem::path tool_dir);

// The folder of the running executable (the current folder if it cannot be read).
std::filesystem::path executable_dir();

}  // namespace kelvaro::platform
