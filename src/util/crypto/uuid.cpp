/*
 * Makes random version-4 UUID text and normalises UUID text read from outside. new_uuid_v4 fills
 * 16 random bytes, stamps the version and variant bits and hyphenates the hex; parse_uuid_text
 * picks a form by length, strips braces or the urn prefix, lets digits_of check hyphen places and
 * hex digits, then rebuilds the lower-case hyphenated form.
 */
#include "util/crypto/uuid.h"

#include "util/crypto/random.h"
#include "util/crypto/sha256.h"

namespace kelvaro::crypto {

std::string new_uuid_v4() {
    unsigned char bytes[16];
    random_bytes(bytes, sizeof bytes);
    // The top nibble of byte 6 becomes 4: 0xB7 gives 0x47.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits of byte 8 become 10: 0xFF gives 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
    std::string hex = to_hex(bytes, sizeof bytes);
    // Groups of 8, 4, 4, 4 and 12 digits are cut from the 32-digit hex.
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
           hex.substr(20);
}

std::string new_uuid_v4_upper() { return ascii_upper(new_uuid_v4()); }

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The 32 digits of the hyphenated form, or of the plain form; empty when it is neither.
std::string digits_of(std::string_view text) {
    std::string digits;
    if (text.size() == 32) {
        digits = text;
    } else if (text.size() == 36) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Offsets 8, 13, 18 and 23 of the 36-character form must be hyphens; the other 32
            // characters are kept as digits.
            bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
            if (hyphen_place) {
                if (text[i] != '-') return {};
            } else {
                digits += text[i];
            }
        }
    } else {
        return {};
    }
    for (char& c : digits) {
        if (!is_hex(c)) return {};
        // Upper-case digits fold to lower, so every casing of one id gives the same text.
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return digits;
}

}  // namespace

std::optional<std::string> parse_uuid_text(std::string_view text) {
    constexpr std::string_view kUrn = "urn:uuid:";
    std::string digits;
    if (text.size() == 32 || text.size() == 36) {
        digits = digits_of(text);
    } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        digits = digits_of(text.substr(1, 36));
    } else if (text.size() == 45 && text.starts_with(kUrn)) {
        digits = digits_of(text.substr(kUrn.size()));
    }
    if (digits.empty()) return std::nullopt;
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' + digits.substr(16, 4) +
           '-' + digits.substr(20);
}

}  // namespace kelvaro::crypto
