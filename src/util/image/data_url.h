// Data URLs for images and media handed to the page: "data:" + MIME type + ";base64," + the
// bytes in standard padded Base64 without line breaks. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::image {

std::string data_url(std::string_view mime_type, std::string_view bytes);

}  // namespace kelvaro::image
