/*
 * Parses image data URLs in two steps: inline_image_type reads the media type from the text before
 * the first comma, then decode_inline_image decodes the Base64 after it and checks the byte count.
 */
#include "documents/inline_image.h"

#include "util/base64.h"

namespace kelvaro::documents {

InlineImage inline_image_type(std::string_view data_url) {
    InlineImage out;
    std::size_t comma = data_url.find(',');
    if (comma == std::string_view::npos) {
        out.refusal = InlineRefusal::invalid_data;
        return out;
    }
    std::string_view head = data_url.substr(0, comma);
    // The media type must be followed by ";", as in "data:image/png;base64", so "data:image/png,"
    // counts as unsupported.
    if (head.starts_with("data:image/png;"))
        out.extension = "png";
    else if (head.starts_with("data:image/webp;"))
        out.extension = "webp";
    else if (head.starts_with("data:image/jpeg;"))
        out.extension = "jpg";
    else {
        out.refusal = InlineRefusal::unsupported_type;
    }
    return out;
}

InlineImage decode_inline_image(std::string_view data_url) {
    InlineImage out = inline_image_type(data_url);
    if (out.refusal != InlineRefusal::none) return out;
    // The type check passed, so this comma exists.
    std::size_t comma = data_url.find(',');
    auto bytes = base64::decode(data_url.substr(comma + 1));
    if (!bytes) {
        out.refusal = InlineRefusal::invalid_data;
        return out;
    }
    // An empty payload is refused as a size problem, not as invalid data.
    if (bytes->empty() || bytes->size() > kMaxInlineImageBytes) {
        out.refusal = InlineRefusal::bad_size;
        return out;
    }
    out.bytes = std::move(bytes).value();
    return out;
}

}  // namespace kelvaro::documents
