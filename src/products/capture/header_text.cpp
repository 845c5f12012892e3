/*
 * Passes a header value on only when each byte, read unsigned, is a tab or 0x20 to 0x7E.
 */
#include "products/capture/header_text.h"

namespace kelvaro::products {

std::optional<std::string> header_value_text(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    for (unsigned char c : *value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    return value;
}

}  // namespace kelvaro::products
