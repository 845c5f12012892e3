// The two checks of the console hand-off: which page paths of the service's web console the
// page may open signed in, and which sign-in addresses from the service may reach the browser.
// Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro {

// "/console", "/console/", or "/console/?..." / "/console/#..."; byte for byte.
bool is_console_path(std::string_view path);

// Checks the service's sign-in address before it goes to the browser: it must parse as a URL,
// hold no "\", white space or control characters (which URL parsing silently drops or turns
// into "/", so the text the browser receives could differ from the one checked), and be https
// with web_host or "www." + web_host as its host. Answers the address to open, the parser's
// serialisation of it, or fails with the user-facing text.
Result<std::string> check_console_address(std::string_view address, std::string_view web_host);

}  // namespace kelvaro
