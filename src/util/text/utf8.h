// UTF-8 by RFC 3629 (no overlong forms, no surrogates, nothing above U+10FFFF), the one decoder
// of the program, and its two repair modes for text that must travel as UTF-8 anyway:
//   utf8_repair            one U+FFFD per maximal ill-formed subpart, as the Encoding
//                          Standard's decoder makes it (URLs, service replies, media names);
//   utf8_repair_each_byte  one U+FFFD per byte of an ill-formed sequence (tool output).
// Thread-safe, no state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::text {

// Length of the well-formed sequence at p (p < end), or 0. Inline: the JSON reader calls it
// for every non-ASCII character of a store file.
inline std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    auto tail = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    std::size_t left = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && tail(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !tail(p[1]) || !tail(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The scalar value at the start of `text`; none when it is empty or starts ill-formed.
std::optional<Decoded> decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Replaces every maximal ill-formed subpart with U+FFFD; a byte-order mark stays.
std::string utf8_repair(std::string_view bytes);

// Drops a leading byte-order mark, then utf8_repair ("UTF-8 decode without BOM").
std::string utf8_decode_without_bom(std::string_view bytes);

// Replaces every byte that does not start a well-formed sequence with U+FFFD.
std::string utf8_repair_each_byte(std::string_view bytes);

}  // namespace kelvaro::text
