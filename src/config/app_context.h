// The application context the shell runs with: the built-in configuration, the page's file
// table, the window icon and the permission set. Built once at start-up on its own thread,
// then read-only: any thread may read it.
#pragma once

#include <span>
#include <string_view>

#include "config/app_config.h"
#include "config/file_table.h"
#include "util/result.h"

namespace kelvaro::config {

struct PackageInfo {
    std::string_view name;
    SemanticVersion version;
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

struct AppContext {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    PackageInfo package;
    WindowConfig main_window;
    FileTable frontend;
    // The default window icon: a 256 x 256 PNG.
    std::span<const unsigned char> icon_png;
    std::span<const std::string_view> companion_tools;
};

// Takes over the file table. Reads no file, environment variable or argument; fails only if
// a built-in constant does not parse (the version).
Result<AppContext> build_app_context(FileTable frontend, std::span<const unsigned char> icon_png);

// "0.2.3" -> {0, 2, 3}; only plain MAJOR.MINOR.PATCH without pre-release or build parts.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace kelvaro::config
