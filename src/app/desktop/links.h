// Opening web addresses from the page: a library video's source address (any http or https
// address) and links to the outside video platforms and the product's own site (only the
// approved hosts). The address is checked on its parsed form, and that form's serialisation is
// what the desktop receives, so no other parser can read a different host into it. Runs on the
// calling thread; no state.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The only hosts open_external_url opens, compared whole and byte for byte with the parsed
// (lower-cased, ASCII) host. Fixed at build time.
inline constexpr std::array<std::string_view, 16> approved_link_hosts = {
    "arcads.ai",    "www.arcads.ai",    "app.arcads.ai",     // Arcads
    "heygen.com",   "www.heygen.com",   "app.heygen.com",    // HeyGen
    "capcut.com",   "www.capcut.com",                        // CapCut
    "invideo.io",   "www.invideo.io",   "ai.invideo.io",     // InVideo
    "synthesia.io", "www.synthesia.io", "app.synthesia.io",  // Synthesia
    "kelvaro.ai",   "www.kelvaro.ai",                        // the product's own site
};

// Any absolute http or https address with a host. Errors: "Invalid source URL", "Only HTTP or
// HTTPS source URLs may be opened.", "Source URL is missing a host.", or the opener's message.
Result<void> open_source_url(const App& app, const std::string& url);

// An https address on one of approved_link_hosts. Errors: "Invalid URL", "This external HTTPS
// link is not approved by Kelvaro.", or the opener's message.
Result<void> open_external_url(const App& app, const std::string& url);

}  // namespace kelvaro
