#include "account/api_request.h"

#include <string>

#include "account/http_reason.h"
#include "account/service_error.h"
#include "account/service_transfer.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/url/utf8.h"

namespace kelvaro {

Result<nlohmann::json> api_request(const App& app, std::string_view method, std::string_view path,
                                   const std::optional<std::string>& token,
                                   const std::optional<nlohmann::json>& body) {
    if (method != "GET" && method != "POST") return fail("Unsupported method");

    ServiceCall call;
    call.post = method == "POST";
    call.path = path;
    if (token) call.token = &*token;
    if (body) call.body = JsonBody{json::to_compact(*body)};
    HttpReply reply_bytes = TRY(service_transfer(app, call, "Network error: "));
    const long status = reply_bytes.status;
    const std::string& raw = reply_bytes.body;

    // Invalid UTF-8 shows as U+FFFD; a charset in the Content-Type is not looked at.
    std::string text = url::utf8_repair(raw);
    // The program's one strict reader: no byte order mark, nothing after the value, at most
    // 127 levels of nesting.
    auto reply = json::parse_strict(text);
    if (!reply) {
        std::string message = "HTTP " + std::to_string(status) + " ";
        message += http_reason_phrase(status);
        message += ": ";
        message += text;
        return fail(std::move(message));
    }
    if (status >= 200 && status <= 299) return std::move(*reply);
    return fail(service_error_text(*reply));
}

}  // namespace kelvaro
