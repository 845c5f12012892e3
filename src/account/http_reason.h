// The standard reason phrase of an HTTP status code (IANA registry), for the error texts that
// show a reply: "HTTP 502 Bad Gateway: ...". Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro {

// "<unknown status code>" for a code the registry does not name.
std::string_view http_reason_phrase(long status);

}  // namespace kelvaro
