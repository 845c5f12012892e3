/*
 * Each of the first count characters becomes exactly one byte. An ASCII letter, digit or '-' stays
 * as it is; any other character, multibyte ones counted once by their lead byte, becomes '_'. So
 * "é1" maps to "_1".
 */
#include "products/upload_name.h"

#include "util/text/utf8_text.h"

namespace kelvaro::products {

std::string map_upload_name_chars(std::string_view text, std::size_t count) {
    std::string mapped;
    for (unsigned char c : first_characters(text, count)) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its character is mapped already
        bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        mapped.push_back(kept ? static_cast<char>(c) : '_');
    }
    return mapped;
}

}  // namespace kelvaro::products
