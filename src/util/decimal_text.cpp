#include "util/decimal_text.h"

#include <charconv>
#include <cmath>

namespace kelvaro {

std::string plain_decimal_text(double value) {
    if (!std::isfinite(value) || value == 0) return "0";
    // Fixed notation without a precision is the shortest positional text that round-trips;
    // the largest double takes 309 digits.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

}  // namespace kelvaro
