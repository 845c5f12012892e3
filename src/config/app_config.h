// The program's built-in configuration: identity, the window "main", where the page comes
// from and the companion tools. There is no settings file; every value is fixed at build time.
// Constants only; any thread may read them.
#pragma once

#include <array>
#include <string_view>

#include "config/build_constants.h"

namespace kelvaro::config {

inline constexpr std::string_view kProductName = "Kelvaro";
inline constexpr std::string_view kIdentifier = "ai.kelvaro.desktop";
inline constexpr std::string_view kPackageName = "kelvaro";
inline constexpr std::string_view kDescription = "Kelvaro Desktop";

struct SemanticVersion {
    unsigned major;
    unsigned minor;
    unsigned patch;
};

// The window the program declares. Sizes are logical pixels; the display's scale applies.
struct WindowConfig {
    std::string_view label;
    std::string_view title;
    // The page opened on the app's own origin.
    std::string_view page;
    double width;
    double height;
    double min_width;
    double min_height;
    bool resizable;
    bool zoom_hotkeys;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Kelvaro",
    .page = "index.html",
    .width = 1280,
    .height = 820,
    .min_width = 900,
    .min_height = 650,
    .resizable = true,
    .zoom_hotkeys = false,
};

// The app's own origin: the page and its files are served under this scheme and host only.
inline constexpr std::string_view kAppScheme = "kelvaro";
inline constexpr std::string_view kAppOrigin = "kelvaro://app";

// Recorded for development builds of the page; the built program loads nothing from either.
inline constexpr std::string_view kDevServerUrl = "http://localhost:1420/";
inline constexpr std::string_view kFrontendDist = "../dist";

// The companion tools installed beside the executable. "binaries/x" is the name the runner
// accepts; the file beside the executable is the name's last component.
inline constexpr std::array<std::string_view, 4> kCompanionTools = {
    "binaries/ffmpeg",
    "binaries/ffprobe",
    "binaries/yt-dlp",
    "binaries/deno",
};

}  // namespace kelvaro::config
