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
};

std::unique_ptr<Paths> make_linux_paths(std::filesystem::path tool_dir);

// The folder of the running executable (the current folder if it cannot be read).
std::filesystem::path executable_dir();

}  // namespace kelvaro::platform
