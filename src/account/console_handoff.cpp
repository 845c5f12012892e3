// open_authenticated_console: a one-time signed-in address for a console page, opened in the
// user's browser only when it points at the service's own web host over https.
#include "account/console_handoff.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account/handlers.h"
#include "account/service_host.h"
#include "account/session_token.h"
#include "command/answer.h"
#include "util/url/url.h"

namespace kelvaro {

namespace {

constexpr const char* kNotApproved = "Authenticated Console URL was not approved.";

// Unicode White_Space and the C0 and C1 controls (DEL included), read from UTF-8. Ill-formed
// bytes count as unsafe too.
bool has_unsafe_character(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 1;
        if (byte < 0x80) code = byte;
        else if ((byte & 0xE0) == 0xC0) code = byte & 0x1F, length = 2;
        else if ((byte & 0xF0) == 0xE0) code = byte & 0x0F, length = 3;
        else if ((byte & 0xF8) == 0xF0) code = byte & 0x07, length = 4;
        else return true;
        if (i + length > text.size()) return true;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return true;
            code = (code << 6) | (next & 0x3F);
        }
        i += length;
        if (code == '\\' || code <= 0x20 || (code >= 0x7F && code <= 0xA0)) return true;
        if (code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
            code == 0x202F || code == 0x205F || code == 0x3000)
            return true;
    }
    return false;
}

}  // namespace

bool is_console_path(std::string_view path) {
    return path == "/console" || path == "/console/" || path.starts_with("/console/?") ||
           path.starts_with("/console/#");
}

Result<void> check_console_address(std::string_view address, std::string_view web_host) {
    auto parsed = url::parse(address);
    if (!parsed) return fail("Invalid authenticated Console URL");
    if (has_unsafe_character(address)) return fail(kNotApproved);
    std::string host = parsed->hostname();
    bool own_host = !web_host.empty() && (host == web_host || host == "www." + std::string(web_host));
    if (parsed->scheme != "https" || !own_host) return fail(kNotApproved);
    return {};
}

namespace account_handlers {

Result<std::string> open_authenticated_console(const App& app, const Args& args) {
    std::string path = TRY(args.text("path"));
    if (!is_console_path(path)) return fail("Only Kelvaro Console paths may be opened with desktop sign-in.");
    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {{"return_path", path}};
    auto reply = TRY(api_request(app, "POST", "/auth/desktop-web-handoff.php", token, body));

    const nlohmann::json* address = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("url"); it != reply.end() && it->is_string()) address = &*it;
    if (!address) return fail("Authenticated Console URL missing");
    const std::string& text = address->get_ref<const std::string&>();
    TRY(check_console_address(text, service_web_host(app)));
    // The address as the service sent it, not the parser's normal form: it is a one-time link.
    TRY(app.opener.open(text));
    return answer_null();
}

}  // namespace account_handlers

}  // namespace kelvaro
