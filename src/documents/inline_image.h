// Images the page hands over inline as data URLs (approved media, product images): PNG, WebP or
// JPEG by the URL's media type, standard padded Base64, 1 byte to 5 MiB. Each export keeps its
// own sentences for the four ways one is refused. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::documents {

inline constexpr std::size_t kMaxInlineImageBytes = 5'242'880;

enum class InlineRefusal { none, invalid_data, unsupported_type, bad_size };

struct InlineImage {
    std::string_view extension;  // "png", "webp" or "jpg"
    std::string bytes;
    InlineRefusal refusal = InlineRefusal::none;
};

// The media type's extension alone (bytes left empty): refusals invalid_data (no comma) and
// unsupported_type.
InlineImage inline_image_type(std::string_view data_url);
InlineImage decode_inline_image(std::string_view data_url);

}  // namespace kelvaro::documents
