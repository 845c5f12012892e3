// Descriptions of the HTTP client's failures (libcurl result codes), the text that follows
// "Network error: " or stands alone for a body that could not be read. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// code: a CURLcode value. detail: libcurl's error buffer for the call (may be empty); it is
// added after the description when it says more.
std::string curl_error_description(int code, std::string_view detail);

}  // namespace kelvaro
