/*
 * Checks asset ids and maps them to their folders and stored records under capcut-local.
 */
#include "capcut/prep/local_asset.h"

#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"

namespace kelvaro::capcut {

bool is_asset_id(std::string_view id) {
    // Upper-case digits or a 63-character id are refused. Because only hexadecimal characters
    // pass, an id cannot carry a slash or "..", and the asset folder stays one level under assets.
    if (id.size() != 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::filesystem::path asset_folder(const std::filesystem::path& capcut_local, std::string_view id) {
    return capcut_local / "assets" / std::string(id);
}

Result<nlohmann::json> load_local_asset(const App& app, std::string_view id) {
    // The id is checked before capcut_local_dir runs, so a bad id creates no folders.
    if (!is_asset_id(id)) return fail(kAssetIdText);
    auto local = TRY(capcut_local_dir(app));
    return read_json_file(asset_folder(local, id) / "asset.json");
}

}  // namespace kelvaro::capcut
