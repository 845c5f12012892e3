/*
 * Fetches one production media file's JSON from the service under the session token, either in
 * full or as its thumbnail.
 */
#include "production/work/media_fetch.h"

#include <optional>
#include <string>

#include "account/api_request.h"
#include "account/session_token.h"
#include "account/relay.h"

namespace kelvaro::production_work {

Result<nlohmann::json> fetch_production_media_file(const App& app, std::string_view asset_uuid, bool thumbnail) {
    std::string token = TRY(require_session_token(app));
    std::string path = with_encoded("/production-media/file.php?asset_uuid=", asset_uuid);
    // The flag is sent in both cases, explicitly 0 or 1.
    path += thumbnail ? "&thumbnail=1" : "&thumbnail=0";
    return api_request(app, "GET", path, token, std::nullopt);
}

}  // namespace kelvaro::production_work
