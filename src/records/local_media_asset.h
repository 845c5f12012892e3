// LocalMediaAsset: the asset.json record of one media file of the CapCut workflow, kept in its
// asset folder <capcut-local>/assets/<asset_uuid>. The media store writes it; readers take the
// stored value as it is (it may hold more keys) and check only the members they use. Written as
// a JSON value, so its keys come out in ascending byte order. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvaro::capcut {

// What the media store knows of an asset; the stored record adds "storage_mode": "local".
struct LocalMediaAsset {
    std::string asset_uuid;                             // the folder's name
    std::optional<std::string> creator_reference_path;  // stored as {"path": …}, else null
    double duration_seconds = 0;                        // stored as the integer 0 for pictures
    std::string filename;
    bool has_audio = false;
    bool has_image = false;
    bool has_video = false;
    std::string path;  // absolute path of the stored source file
    std::string sha256;
};

nlohmann::json local_media_asset_json(const LocalMediaAsset& asset);

}  // namespace kelvaro::capcut
