// What the program derives from its API base URL (the build constant, or the loopback test
// double in tests and kelvaro-ipc): the service's web host, and whether the base is the one kind
// of plain-http address that is allowed, a loopback address. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include "command/app.h"

namespace kelvaro {

// The host of a URL's authority (user info and port removed, ASCII lower-cased, an IPv6 address
// kept in its brackets); empty when the text has no "scheme://" authority.
std::string url_host(std::string_view url);

// The service's web host: the host of the API base URL. Sign-in addresses for the web console
// must name it, or it with "www." in front.
std::string service_web_host(const App& app);

// True for "http://" with a loopback host (127.0.0.0/8, [::1], localhost).
bool is_loopback_http_url(std::string_view url);

}  // namespace kelvaro
