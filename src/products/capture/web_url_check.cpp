#include "products/capture/web_url_check.h"

#include "util/text/unicode_text.h"

namespace kelvaro::products {

Result<url::Url> check_public_web_url(std::string_view text) {
    auto parsed = url::parse(trim_white_space(text));
    if (!parsed) return fail("Enter a valid public HTTP or HTTPS URL.");
    const url::Url& address = *parsed;
    // The scheme and the port are not matched to each other: both ports serve both schemes.
    auto port = address.port_or_default();
    bool allowed = (address.scheme == "http" || address.scheme == "https") && address.username.empty() &&
                   address.password.empty() && address.host && port && (*port == 80 || *port == 443);
    if (!allowed) return fail("Use a public HTTP or HTTPS URL on port 80 or 443, without credentials.");
    return parsed;
}

}  // namespace kelvaro::products
