// The White_Space property of the Unicode Character Database (PropList.txt). Thread-safe.
#pragma once

#include <string_view>

namespace kelvaro::text {

constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Removes the White_Space characters from both ends of UTF-8 text; trimming stops at the
// first ill-formed byte from either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace kelvaro::text
