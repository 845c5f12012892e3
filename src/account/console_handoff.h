// The two checks of the console hand-off: which page paths of the service's web console the
// page may open signed in, and which sign-in addresses from the service may reach the browser.
// Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include "command/app.h"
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

// Asks the service for a one-time signed-in address of the console page at `path` and opens
// it in the user's browser once checked. Blocks on the service: never on the GTK main thread.
Result<void> open_authenticated_console(const App& app, const std::string& path);

}  // namespace kelvaro
