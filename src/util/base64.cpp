#include "util/base64.h"

#include <array>
#include <cstdint>

namespace kelvaro::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

constexpr auto symbols = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}();

Error invalid_symbol(std::size_t offset, unsigned char byte) {
    return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".");
}

}  // namespace

void append_encoded(std::string& out, std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t start = out.size();
    out.resize(start + (n + 2) / 3 * 4);
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = alphabet[v & 63];
    }
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t{p[i]} << 16;
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = '=';
        *o++ = '=';
    } else if (n - i == 2) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8);
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        *o++ = alphabet[(v >> 6) & 63];
        *o++ = '=';
    }
}

std::string encode(std::string_view bytes) {
    std::string out;
    append_encoded(out, bytes);
    return out;
}

// The checks run in text order so the first fault is the one reported:
//  1. a text whose length leaves one symbol over, ending in a byte that is neither a symbol nor
//     "=", is refused at that last byte;
//  2. every complete group but the last must be four symbols ("=" included is refused);
//  3. the last group (one to four bytes): "=" may only follow two or three symbols and nothing
//     but "=" may follow it; a lone symbol is a length fault; symbols plus padding must make four;
//     the bits that the last symbol carries beyond the decoded bytes must be zero.
Result<std::string> decode(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (n == 0) return std::string();
    const std::size_t rem = n % 4;
    // Step 1.
    if (rem == 1 && p[n - 1] != '=' && symbols[p[n - 1]] == invalid) return invalid_symbol(n - 1, p[n - 1]);
    // Step 2: the groups before the last one, which may hold padding.
    const std::size_t body = rem == 0 ? n - 4 : n - rem;
    std::string out;
    out.reserve(n / 4 * 3 + 3);
    for (std::size_t i = 0; i < body; i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint8_t s = symbols[p[i + k]];
            if (s == invalid) return invalid_symbol(i + k, p[i + k]);
            v = (v << 6) | s;
        }
        out += static_cast<char>(v >> 16);
        out += static_cast<char>((v >> 8) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
    // Step 3.
    std::uint8_t morsels[4] = {};
    std::size_t count = 0, padding = 0, first_padding = 0;
    unsigned char last_symbol = 0;
    for (std::size_t i = body; i < n; ++i) {
        unsigned char c = p[i];
        std::size_t index = i - body;
        if (c == '=') {
            if (index < 2) return invalid_symbol(i, c);
            if (padding == 0) first_padding = i;
            ++padding;
            continue;
        }
        if (padding > 0) return invalid_symbol(first_padding, '=');
        std::uint8_t s = symbols[c];
        if (s == invalid) return invalid_symbol(i, c);
        last_symbol = c;
        morsels[count++] = s;
    }
    if (count < 2) return fail("Invalid input length: " + std::to_string(body + count));
    if ((padding + count) % 4 != 0) return fail("Invalid padding");
    std::uint32_t v = (std::uint32_t{morsels[0]} << 18) | (std::uint32_t{morsels[1]} << 12) |
                      (std::uint32_t{morsels[2]} << 6) | morsels[3];
    std::size_t bytes = count * 6 / 8;
    // v holds 24 bits; the decoded bytes take the top 8 * bytes of them.
    std::uint32_t unused = v & (0xFFFFFFu >> (bytes * 8));
    if (unused != 0) return fail("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                                 std::to_string(body + count - 1) + ".");
    for (std::size_t k = 0; k < bytes; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    return out;
}

}  // namespace kelvaro::base64
