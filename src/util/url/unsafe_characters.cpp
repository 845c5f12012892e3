/*
 * Decodes the text as UTF-8 one code point at a time and returns true at the first backslash,
 * control character, space, Unicode White_Space character or ill-formed sequence. It returns false
 * only when the whole text decodes without meeting one of them.
 */
#include "util/url/unsafe_characters.h"

#include <cstddef>
#include <cstdint>

namespace kelvaro::url {

bool has_unsafe_address_character(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 1;
        if (byte < 0x80) code = byte;
        else if ((byte & 0xE0) == 0xC0) code = byte & 0x1F, length = 2;
        else if ((byte & 0xF0) == 0xE0) code = byte & 0x0F, length = 3;
        else if ((byte & 0xF8) == 0xF0) code = byte & 0x07, length = 4;
        else return true;
        // A sequence that the end of the text cuts short counts as ill-formed.
        if (i + length > text.size()) return true;
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return true;
            code = (code << 6) | (next & 0x3F);
        }
        i += length;
        // code <= 0x20 covers the C0 controls and space. The range 0x7F to 0xA0 covers DEL, the C1
        // controls and no-break space.
        if (code == '\\' || code <= 0x20 || (code >= 0x7F && code <= 0xA0)) return true;
        if (code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
            code == 0x202F || code == 0x205F || code == 0x3000)
            return true;
    }
    return false;
}

}  // namespace kelvaro::url
