#include "account/api_request.h"

#include <string>

#include "account/http_reason.h"
#include "account/service_error.h"
#include "account/service_transfer.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/text/utf8.h"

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
    auto raw = TRY(service_transfer(app, call, "Network error: "));
    auto reply = TRY(reply_json(raw));
    long status = raw.status;
    if (status >= 200 && status <= 299) return reply;
    return fail(service_error_text(reply));
}

Result<nlohmann::json> reply_json(const HttpReply& reply) {
    // Invalid UTF-8 shows as U+FFFD; a charset in the Content-Type is not looked at.
    std::string text = text::utf8_repair(reply.body);
    // The program's one strict reader: no byte order mark, nothing after the value, at most
    // 127 levels of nesting.
    auto value = json::parse_strict(text);
    if (!value) {
        return fail("HTTP " + std::to_string(reply.status) + " " + std::string(http_reason_phrase(reply.status)) +
                    ": " + text);
    }
    return std::move(*value);
}

}  // namespace kelvaro
