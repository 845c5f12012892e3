/*
 * Percent-encodes and decodes URL text byte by byte. in_encode_set tests the nested encode sets,
 * append_percent_encoded writes one byte or its %XX form, and percent_encode and form_urlencode
 * loop over the input with it; percent_decode undoes escapes regardless of set.
 */
#include "util/url/percent_encode.h"

#include "util/text/ascii.h"

namespace kelvaro::url {

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // Controls, DEL and every non-ASCII byte are in every set, so UTF-8 is always escaped byte by
    // byte.
    if (byte < 0x20 || byte > 0x7E) return true;
    if (set == EncodeSet::c0_control) return false;
    if (set == EncodeSet::fragment) return byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    // From here each set adds bytes to the one before and returns once its own additions are
    // tested, so the order of checks defines the sets: query, path, userinfo, component,
    // form_urlencoded.
    if (byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>') return true;
    if (set == EncodeSet::query) return false;
    if (set == EncodeSet::special_query) return byte == '\'';
    if (byte == '?' || byte == '`' || byte == '{' || byte == '}') return true;
    if (set == EncodeSet::path) return false;
    if (byte == '/' || byte == ':' || byte == ';' || byte == '=' || byte == '@' || byte == '[' || byte == '\\' ||
        byte == ']' || byte == '^' || byte == '|')
        return true;
    if (set == EncodeSet::userinfo) return false;
    if (byte == '$' || byte == '%' || byte == '&' || byte == '+' || byte == ',') return true;
    if (set == EncodeSet::component) return false;
    return byte == '!' || byte == '\'' || byte == '(' || byte == ')' || byte == '~';
}

void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    if (!in_encode_set(byte, set)) {
        out += static_cast<char>(byte);
        return;
    }
    out += '%';
    // Upper-case hex: 0xE9 becomes "%E9".
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
    return out;
}

std::string form_urlencode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // A space becomes "+" before the set check, which would otherwise write "%20".
        if (byte == ' ')
            out += '+';
        else
            append_percent_encoded(out, byte, EncodeSet::form_urlencoded);
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "%" plus two hex digits is decoded; "%4g" or a "%" near the end is copied as it
        // stands. Decoded bytes are not rescanned: "%2541" yields "%41".
        int high = text[i] == '%' && i + 2 < text.size() ? text::hex_digit_value(text[i + 1]) : -1;
        int low = high >= 0 ? text::hex_digit_value(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kelvaro::url
