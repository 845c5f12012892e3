#include "util/text/utf8_text.h"

#include "util/text/utf8.h"

namespace kelvaro {

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        auto decoded = kelvaro::text::decode_utf8(text.substr(at));
        at += decoded ? decoded->length : 1;
    }
    return text.substr(0, at);
}

}  // namespace kelvaro
