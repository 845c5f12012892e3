#include "capcut/prep/local_asset.h"

#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"

namespace kelvaro::capcut {

nlohmann::json local_media_asset_json(const LocalMediaAsset& asset) {
    nlohmann::json record = nlohmann::json::object();
    record["asset_uuid"] = asset.asset_uuid;
    record["creator_reference"] = asset.creator_reference_path
                                      ? nlohmann::json{{"path", *asset.creator_reference_path}}
                                      : nlohmann::json(nullptr);
    record["duration_seconds"] = asset.has_image ? nlohmann::json(0) : nlohmann::json(asset.duration_seconds);
    record["filename"] = asset.filename;
    record["has_audio"] = asset.has_audio;
    record["has_image"] = asset.has_image;
    record["has_video"] = asset.has_video;
    record["path"] = asset.path;
    record["sha256"] = asset.sha256;
    record["storage_mode"] = "local";
    return record;
}

bool is_asset_id(std::string_view id) {
    if (id.size() != 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::filesystem::path asset_folder(const std::filesystem::path& capcut_local, std::string_view id) {
    return capcut_local / "assets" / std::string(id);
}

Result<nlohmann::json> load_local_asset(const App& app, std::string_view id) {
    if (!is_asset_id(id)) return fail(kAssetIdText);
    auto local = TRY(capcut_local_dir(app));
    return read_json_file(asset_folder(local, id) / "asset.json");
}

}  // namespace kelvaro::capcut
