#include "util/crypto/uuid.h"

#include "util/crypto/random.h"
#include "util/crypto/sha256.h"

namespace kelvaro::crypto {

std::string new_uuid_v4() {
    unsigned char bytes[16];
    random_bytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10xx
    std::string hex = to_hex(bytes, sizeof bytes);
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

}  // namespace kelvaro::crypto
