/*
 * The token is fetched first, so a missing sign-in fails before any network call. The service's
 * reply, or its error text, then passes through unchanged.
 */
#include "account/relay.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "command/answer.h"
#include "util/url/percent_encode.h"

namespace kelvaro {

Result<std::string> relay_get(const App& app, const std::string& path) {
    std::string token = TRY(require_session_token(app));
    // A GET carries no body, hence std::nullopt.
    return answer_json(TRY(api_request(app, "GET", path, token, std::nullopt)));
}

Result<std::string> relay_post(const App& app, const std::string& path, const nlohmann::json& body) {
    std::string token = TRY(require_session_token(app));
    return answer_json(TRY(api_request(app, "POST", path, token, body)));
}

std::string with_encoded(std::string_view prefix, std::string_view value) {
    // Only the value is encoded; the prefix is copied as it is.
    return std::string(prefix) + url::form_urlencode(value);
}

}  // namespace kelvaro
