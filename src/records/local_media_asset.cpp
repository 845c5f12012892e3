/*
 * Turns what the media store knows of an asset into the stored asset.json value.
 * local_media_asset_json copies it into the private StoredAsset, reshapes two members and adds
 * storage_mode, then writes the result through the codec's value road, which orders keys by byte.
 */
#include "records/local_media_asset.h"

#include "records/codec/record_write.h"

namespace kelvaro::capcut {

namespace {

// The record as stored.
struct StoredAsset {
    std::string asset_uuid;
    nlohmann::json creator_reference;  // {"path": …} or null
    nlohmann::json duration_seconds;   // a number
    std::string filename;
    bool has_audio = false;
    bool has_image = false;
    bool has_video = false;
    std::string path;
    std::string sha256;
    std::string storage_mode;
};

using records::Field;
using S = StoredAsset;

const Field<S> fields[] = {
    {"asset_uuid", &S::asset_uuid},
    {"creator_reference", &S::creator_reference},
    {"duration_seconds", &S::duration_seconds},
    {"filename", &S::filename},
    {"has_audio", &S::has_audio},
    {"has_image", &S::has_image},
    {"has_video", &S::has_video},
    {"path", &S::path},
    {"sha256", &S::sha256},
    {"storage_mode", &S::storage_mode},
};

// The false gives the shape no array form; this file uses the shape only to write.
const records::Shape<S> shape{"LocalMediaAsset", fields, false};

}  // namespace

nlohmann::json local_media_asset_json(const LocalMediaAsset& asset) {
    StoredAsset stored;
    stored.asset_uuid = asset.asset_uuid;
    // A path "clips/a.mp4" is stored as {"path": "clips/a.mp4"}; no path gives null rather than a
    // missing key.
    stored.creator_reference = asset.creator_reference_path
                                   ? nlohmann::json{{"path", *asset.creator_reference_path}}
                                   : nlohmann::json(nullptr);
    // A picture stores the integer 0 whatever duration was passed, so 3.5 with has_image becomes
    // 0; other assets keep the double as given.
    stored.duration_seconds = asset.has_image ? nlohmann::json(0) : nlohmann::json(asset.duration_seconds);
    stored.filename = asset.filename;
    stored.has_audio = asset.has_audio;
    stored.has_image = asset.has_image;
    stored.has_video = asset.has_video;
    stored.path = asset.path;
    stored.sha256 = asset.sha256;
    stored.storage_mode = "local";
    return records::record_value(stored, shape);
}

}  // namespace kelvaro::capcut
