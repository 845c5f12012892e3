// open_authenticated_console: a one-time signed-in address for a console page, opened in the
// user's browser only when it points at the service's own web host over https.
#include "account/console_handoff.h"

#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account/service_host.h"
#include "account/session_token.h"
#include "util/url/unsafe_characters.h"
#include "util/url/url.h"

namespace kelvaro {

namespace {

constexpr const char* kNotApproved = "Authenticated Console URL was not approved.";

}  // namespace

bool is_console_path(std::string_view path) {
    return path == "/console" || path == "/console/" || path.starts_with("/console/?") ||
           path.starts_with("/console/#");
}

Result<std::string> check_console_address(std::string_view address, std::string_view web_host) {
    auto parsed = url::parse(address);
    if (!parsed) return fail("Invalid authenticated Console URL");
    if (url::has_unsafe_address_character(address)) return fail(kNotApproved);
    std::string host = parsed->hostname();
    bool own_host = !web_host.empty() && (host == web_host || host == "www." + std::string(web_host));
    if (parsed->scheme != "https" || !own_host) return fail(kNotApproved);
    return parsed->href();
}

Result<void> open_authenticated_console(const App& app, const std::string& path) {
    if (!is_console_path(path)) return fail("Only Kelvaro Console paths may be opened with desktop sign-in.");
    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {{"return_path", path}};
    auto reply = TRY(api_request(app, "POST", "/auth/desktop-web-handoff.php", token, body));

    const nlohmann::json* address = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("url"); it != reply.end() && it->is_string()) address = &*it;
    if (!address) return fail("Authenticated Console URL missing");
    const std::string& text = address->get_ref<const std::string&>();
    // The checked form opens, not the text as sent: it differs from that only in form (a "/"
    // after a bare host, lower-case scheme and host) and means the same to every browser.
    std::string checked = TRY(check_console_address(text, service_web_host(app)));
    return app.opener.open_address(checked, kNotApproved);
}

}  // namespace kelvaro
