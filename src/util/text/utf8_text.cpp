/*
 * Validates, trims and cuts UTF-8 names and titles, all through decode_one. is_valid_utf8 walks it
 * to the end, trim_unicode_white_space walks it forward and, through trailing_white_space,
 * backward, and first_characters counts scalar values with it. Results are views into the input.
 */
#include "util/text/utf8_text.h"

#include <cstdint>
#include <optional>

namespace kelvaro {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// One scalar value at the start of `text` by the UTF-8 rules of RFC 3629 (no overlong forms,
// no surrogates, nothing above U+10FFFF); none for an ill-formed sequence.
std::optional<Decoded> decode_one(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return Decoded{lead, 1};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // The lead byte fixes the length, the payload bits and the smallest value that length may
    // encode; a continuation byte (10xxxxxx) or a byte from 0xF8 up as lead fails here.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0, below 0x80; leads F5 to F7 pass
    // the mask but exceed U+10FFFF. E2 80 8C gives 0x200C.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return Decoded{value, length};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length in bytes of the white space that ends `text`.
std::size_t trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Backs up over continuation bytes to the lead byte of the last character, so the decode
        // sees the whole sequence.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        auto decoded = decode_one(text.substr(start, end - start));
        if (!decoded || !is_white_space(decoded->code_point)) break;
        end = start;
    }
    return text.size() - end;
}

}  // namespace

// Empty text is valid.
bool is_valid_utf8(std::string_view text) {
    while (!text.empty()) {
        auto decoded = decode_one(text);
        if (!decoded) return false;
        text.remove_prefix(decoded->length);
    }
    return true;
}

std::string_view trim_unicode_white_space(std::string_view text) {
    while (!text.empty()) {
        auto decoded = decode_one(text);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        text.remove_prefix(decoded->length);
    }
    text.remove_suffix(trailing_white_space(text));
    return text;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
        auto decoded = decode_one(text.substr(at));
        // A byte that does not start a well-formed sequence counts as one character, so the cut
        // always advances; "héllo" with count 2 keeps 3 bytes.
        at += decoded ? decoded->length : 1;
    }
    return text.substr(0, at);
}

}  // namespace kelvaro
