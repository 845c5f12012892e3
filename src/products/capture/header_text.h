// A response header's value as text the program passes on: only when every byte is a tab or
// visible ASCII (0x20 to 0x7E); anything else counts as no value. Thread-safe, no state.
#pragma once

#include <optional>
#include <string>

namespace kelvaro::products {

std::optional<std::string> header_value_text(const std::optional<std::string>& value);

}  // namespace kelvaro::products
