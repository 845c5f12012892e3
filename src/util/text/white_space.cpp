#include "util/text/white_space.h"

#include "util/text/utf8.h"

namespace kelvaro::text {

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        auto decoded = decode_utf8(text);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        text.remove_prefix(decoded->length);
    }
    while (!text.empty()) {
        // The last character starts at most three continuation bytes before the end.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        auto decoded = decode_utf8(text.substr(start));
        if (!decoded || start + decoded->length != text.size() || !is_white_space(decoded->code_point)) break;
        text.remove_suffix(decoded->length);
    }
    return text;
}

}  // namespace kelvaro::text
