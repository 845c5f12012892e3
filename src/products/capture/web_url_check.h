// The first guard of the product-page capture, for the address the user typed and for every
// redirect target: an absolute http or https URL on port 80 or 443 without credentials. The
// host is judged later, by the addresses it resolves to. Thread-safe, no state.
#pragma once

#include <string_view>

#include "util/result.h"
#include "util/url/url.h"

namespace kelvaro::products {

// White space (Unicode) around the text is ignored. Errors:
//   "Enter a valid public HTTP or HTTPS URL."                                  not a URL
//   "Use a public HTTP or HTTPS URL on port 80 or 443, without credentials."   anything else
Result<url::Url> check_public_web_url(std::string_view text);

}  // namespace kelvaro::products
