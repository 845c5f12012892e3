// The product's marks in the documents: the 256 x 256 logo (the window icon's artwork) as a PNG
// data URL, and the web address printed in page footers. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::documents {

inline constexpr std::string_view kProductWebAddress = "kelvaro.ai";

// "data:image/png;base64," + the logo's Base64 text.
std::string logo_data_url();

}  // namespace kelvaro::documents
