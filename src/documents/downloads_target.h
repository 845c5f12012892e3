// Where a package lands in the user's Downloads folder: the folder (made when missing) joined
// with the sanitised name, or, when something is already there, the name's stem with "-" and 8
// hexadecimal digits of a fresh UUID. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

// `name` ends in ".zip" in some letter case; `fallback_stem` names a taken file whose name does
// not end in a lower-case ".zip".
struct DownloadsTarget {
    std::string filename;
    std::filesystem::path path;
};

// The sanitised file name with ".zip" added unless it ends so in some letter case.
std::string zip_file_name(std::string_view preferred, std::string_view fallback);

Result<std::filesystem::path> open_downloads_folder(const App& app);

DownloadsTarget unique_downloads_target(const std::filesystem::path& downloads, std::string filename,
                                        std::string_view fallback_stem);

}  // namespace kelvaro::documents
