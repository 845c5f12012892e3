/*
 * Trims Unicode White_Space from both ends of UTF-8 text. trim_white_space decodes forward from
 * the start with decode_at, then steps back from the end with previous_start and decodes each last
 * character, stopping at the first non-space or undecodable one; the result is a view into the
 * input.
 */
#include "util/text/white_space.h"

#include <cstdint>

namespace kelvaro {

namespace {

// The White_Space property of the Unicode Character Database (PropList.txt).
bool is_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the character starting at `at`; length 0 when the bytes there are not valid UTF-8.
std::uint32_t decode_at(std::string_view text, std::size_t at, std::size_t& length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    length = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    std::size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || at + count > text.size()) return 0;
    // Keeps the lead's payload bits: 0x7F >> count gives 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    std::uint32_t c = lead & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    length = count;
    return c;
}

// The start of the character that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        std::uint32_t c = decode_at(text, begin, length);
        if (length == 0 || !is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = previous_start(text, end);
        std::size_t length = 0;
        std::uint32_t c = decode_at(text, start, length);
        // The decoded character must end exactly at `end`; otherwise continuation bytes were left
        // over and the trim stops.
        if (length == 0 || start + length != end || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kelvaro
