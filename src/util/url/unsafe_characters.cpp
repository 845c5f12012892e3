#include "util/url/unsafe_characters.h"

#include "util/text/utf8.h"
#include "util/text/white_space.h"

namespace kelvaro::url {

bool has_unsafe_address_character(std::string_view text) {
    while (!text.empty()) {
        auto decoded = text::decode_utf8(text);
        if (!decoded) return true;
        text.remove_prefix(decoded->length);
        char32_t code = decoded->code_point;
        if (code == '\\' || code <= 0x20 || (code >= 0x7F && code <= 0xA0) || text::is_white_space(code)) return true;
    }
    return false;
}

}  // namespace kelvaro::url
