// desktop_update_policy: the service's word on which versions of the desktop program are current
// and still supported, with this installation's version and platform set in it for the page's
// update notice.
#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account/handlers.h"
#include "account/service_platform.h"
#include "account/session_token.h"
#include "command/answer.h"
#include "config/build_constants.h"

namespace kelvaro::account_handlers {

Result<std::string> desktop_update_policy(const App& app, const Args&) {
    std::string token = TRY(require_session_token(app));
    std::string path = std::string("/desktop/app-version.php?platform=") + kServicePlatform;
    nlohmann::json policy = TRY(api_request(app, "GET", path, token, std::nullopt));
    if (policy.is_null()) policy = nlohmann::json::object();
    // Anything but an object has no place for the two facts; the page cannot use it.
    if (!policy.is_object()) return fail("The service's update policy is not a JSON object.");
    policy["installed_version"] = config::kVersion;
    policy["platform"] = kServicePlatform;
    return answer_json(policy);
}

}  // namespace kelvaro::account_handlers
