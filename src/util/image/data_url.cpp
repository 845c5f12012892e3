/*
 * Builds an image data URL in one string, reserving its full length first.
 */
#include "util/image/data_url.h"

#include "util/base64.h"

namespace kelvaro::image {

std::string data_url(std::string_view mime_type, std::string_view bytes) {
    std::string out;
    // Example: 5 bytes reserve (5+2)/3*4 = 8 Base64 characters.
    out.reserve(5 + mime_type.size() + 8 + (bytes.size() + 2) / 3 * 4);
    out += "data:";
    out += mime_type;
    out += ";base64,";
    base64::append_encoded(out, bytes);
    return out;
}

}  // namespace kelvaro::image
