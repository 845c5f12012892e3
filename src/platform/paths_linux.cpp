// The program's folders on Linux, from the XDG base-directory and user-dirs conventions. Every
// call reads the environment afresh (no caching, unlike GLib's g_get_user_*), so kelvaro-ipc and
// the tests follow the variables they are given.
#include "platform/paths.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "util/url/utf8.h"

namespace kelvaro::platform {

namespace {

constexpr const char* app_identifier = "ai.kelvaro.desktop";

// An XDG variable counts only when it holds an absolute path; relative values are to be
// ignored, as the base-directory convention says.
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

Result<std::filesystem::path> home_dir() {
    if (auto home = absolute_env("HOME")) return *home;
    return fail("The home folder is unknown: HOME is not set.");
}

Result<std::filesystem::path> xdg_dir(const char* variable, const char* default_below_home) {
    if (auto dir = absolute_env(variable)) return *dir;
    return TRY(home_dir()) / default_below_home;
}

// One value of user-dirs.dirs: "$HOME/Downloads" or "/abs/path", in double quotes, with
// backslash escapes. Returns none for a line it cannot read, so the default applies.
std::optional<std::filesystem::path> user_dir_value(std::string_view text, const std::filesystem::path& home) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    if (value == "$HOME") return home;
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with('/')) return std::filesystem::path(value);
    return std::nullopt;
}

class LinuxPaths final : public Paths {
public:
    explicit LinuxPaths(std::filesystem::path tool_dir) : tool_dir_(std::move(tool_dir)) {}

    Result<std::filesystem::path> app_data_dir() const override {
        return TRY(xdg_dir("XDG_DATA_HOME", ".local/share")) / app_identifier;
    }

    Result<std::filesystem::path> downloads_dir() const override {
        auto home = TRY(home_dir());
        auto config = TRY(xdg_dir("XDG_CONFIG_HOME", ".config"));
        std::ifstream dirs(config / "user-dirs.dirs");
        std::string line;
        std::optional<std::filesystem::path> found;
        while (std::getline(dirs, line)) {
            std::string_view text = line;
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
            if (!text.starts_with(key)) continue;
            text.remove_prefix(key.size());
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
            // The last assignment wins, as when the file is sourced by a shell.
            found = user_dir_value(text, home);
        }
        return found ? *found : home / "Downloads";
    }

    Result<std::filesystem::path> scratch_root() const override {
        // The runtime folder is private to the user and emptied at log-out; the cache folder is
        // the fallback where no session provides one.
        if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) return *runtime / app_identifier;
        return TRY(xdg_dir("XDG_CACHE_HOME", ".cache")) / app_identifier;
    }

    Result<std::filesystem::path> cache_dir() const override {
        return TRY(xdg_dir("XDG_CACHE_HOME", ".cache")) / app_identifier;
    }

    std::filesystem::path tool_dir() const override { return tool_dir_; }

    Result<std::filesystem::path> capcut_projects_dir() const override {
        return capcut_projects_dir_from(std::getenv("LOCALAPPDATA"), xdg_dir("XDG_DATA_HOME", ".local/share"));
    }

private:
    std::filesystem::path tool_dir_;
};

}  // namespace

Result<std::filesystem::path> capcut_projects_dir_from(const char* local_app_data,
                                                       const Result<std::filesystem::path>& data_home) {
    if (local_app_data && local_app_data[0] != '\0') {
        std::string_view value = local_app_data;
        if (value.front() != '/' || url::utf8_repair(value) != value) return fail(kLocalAppDataUnavailableText);
        return std::filesystem::path(value) / kCapCutProjectsPiece;
    }
    // CapCut runs here only under a compatibility layer; without LOCALAPPDATA its folder is
    // looked for in the data home, as a native build would keep it.
    if (!data_home) return fail(kLocalAppDataUnavailableText);
    return *data_home / kCapCutProjectsPiece;
}

std::filesystem::path executable_dir() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : self.parent_path();
}

std::unique_ptr<Paths> make_linux_paths(std::filesystem::path tool_dir) {
    return std::make_unique<LinuxPaths>(std::move(tool_dir));
}

}  // namespace kelvaro::platform
