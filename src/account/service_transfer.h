// The one HTTP exchange with the service, under the rules every request to it keeps: a fresh
// client per call (nothing survives between calls), https only, plain http only to a loopback base
// (the test double) with every connection then on this machine and no proxy; redirects followed
// on those schemes only, at most ten, and the bearer token never follows one to another host; TLS
// verification on; no "Expect: 100-continue"; every encoding the client decodes offered; no
// time-out, no user agent, no retry. api_request (JSON) and the multipart upload both go through it.
//
// Blocking: call it from a task, never from the GTK main thread. Thread-safe; calls share nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// One part of a multipart/form-data body (RFC 7578); boundary and part headers are the client's
// standard encoding.
struct UploadPart {
    std::string name;
    std::string data;
    std::optional<std::string> file_name;     // makes the part a file
    std::optional<std::string> content_type;
};

// A body sent as "Content-Type: application/json".
struct JsonBody {
    std::string text;
};

struct ServiceCall {
    bool post = false;  // else GET
    std::string_view path;
    const std::string* token = nullptr;  // sent as "Authorization: Bearer <token>" when set
    // None: a GET carries nothing, a POST an empty body without a content type.
    std::variant<std::monostate, JsonBody, std::vector<UploadPart>> body;
    // For replies whose body is wanted only on success and only up to a size (a fetched image):
    // the body of a final reply outside 2xx is not read at all, and reading stops at the first
    // piece that would take the body past this many bytes.
    std::optional<std::size_t> max_body_bytes;
};

struct HttpReply {
    long status = 0;
    std::string body;  // as received (decoded from its transfer encoding)
    // The final reply's first Content-Type value, bytes as sent without the blanks around them.
    std::optional<std::string> content_type;
    // The body passed max_body_bytes; `body` holds what came before the piece that passed it.
    bool over_limit = false;
};

// Sends app.api_base_url + call.path. Fails with `network_prefix` followed by the client's
// description when the request cannot be sent or no reply head arrives; with the description
// alone when the body cannot be read to its end; with the client's text when it refuses a part.
Result<HttpReply> service_transfer(const App& app, const ServiceCall& call, std::string_view network_prefix);

}  // namespace kelvaro
