// The media assets of the CapCut workflow as the preparation reads them: an asset is the folder
// <capcut-local>/assets/<id>, named by the SHA-256 of its file (64 lower-case hexadecimal
// digits), holding the file, its record asset.json (LocalMediaAsset) and derived files such as
// the cached word transcript. The media store writes them; this is the reading side.
// Thread-safe, no state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "records/local_media_asset.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kAssetIdText =
    "Select the recording again. Server-uploaded recordings are not used by this local build.";

// Exactly 64 characters, each 0-9 or a-f.
bool is_asset_id(std::string_view id);

// <capcut-local>/assets/<id>: the id must already be an asset id.
std::filesystem::path asset_folder(const std::filesystem::path& capcut_local, std::string_view id);

// The stored asset.json value as it is, members unchecked. Fails with
// "Select the recording again. Server-uploaded recordings are not used by this local build."
// for an id that is not an asset id (before anything else), else with the text of
// capcut_local_dir or read_json_file.
Result<nlohmann::json> load_local_asset(const App& app, std::string_view id);

}  // namespace kelvaro::capcut
