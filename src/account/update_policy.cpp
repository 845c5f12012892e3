#include "account/update_policy.h"

#include "account/api_request.h"
#include "account/service_platform.h"
#include "account/session_token.h"
#include "config/build_constants.h"

namespace kelvaro {

Result<nlohmann::json> desktop_update_policy(const App& app) {
    std::string token = TRY(require_session_token(app));
    std::string path = std::string("/desktop/app-version.php?platform=") + kServicePlatform;
    nlohmann::json policy = TRY(api_request(app, "GET", path, token, std::nullopt));
    if (policy.is_null()) policy = nlohmann::json::object();
    // Anything but an object has no place for the two facts; the page cannot use it.
    if (!policy.is_object()) return fail("The service's update policy is not a JSON object.");
    policy["installed_version"] = config::kVersion;
    policy["platform"] = kServicePlatform;
    return policy;
}

}  // namespace kelvaro
