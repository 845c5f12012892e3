#include "util/text/unicode_text.h"

#include <glib.h>

#include <cstdint>

namespace kelvaro {

std::size_t count_scalar_values(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char byte : text)
        if ((byte & 0xC0) != 0x80) ++count;
    return count;
}

std::string to_lower_full(std::string_view text) {
    // GLib applies the full mapping (special casing such as U+0130 included).
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string result(lowered);
    g_free(lowered);
    return result;
}

}  // namespace kelvaro
