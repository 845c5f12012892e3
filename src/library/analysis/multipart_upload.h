// A multipart/form-data POST (RFC 7578) to the service, for the one upload that does not go
// through api_request: a fresh HTTP client per call with the same rules as api_request (https
// only, plain http only to a loopback base with every connection on this machine; redirects stay
// on those schemes and the bearer token never follows one to another host; no time-out, no user
// agent, no retry). The boundary and part headers are libcurl's standard encoding.
// Blocking: call it from a task. Thread-safe; calls share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command/app.h"
#include "util/result.h"

namespace kelvaro {

struct UploadPart {
    std::string name;
    std::string data;
    std::optional<std::string> file_name;     // makes the part a file
    std::optional<std::string> content_type;
};

struct HttpReply {
    long status = 0;
    std::string body;  // as received
};

// Sends app.api_base_url + path with "Authorization: Bearer <token>" and the parts in order.
// Fails with `network_prefix` followed by the client's description when the request cannot be
// sent or no reply head arrives; with the description alone when the body cannot be read to its
// end; with the client's text when it refuses a part.
Result<HttpReply> post_multipart(const App& app, std::string_view path, const std::string& token,
                                 const std::vector<UploadPart>& parts, std::string_view network_prefix);

}  // namespace kelvaro
