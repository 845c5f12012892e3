// Numbers on the command lines the program builds for its media tools (seek positions, lengths):
// the shortest decimal text that reads back as the same double, always in plain positional form
// (never an exponent: 0.0000001, not 1e-07), without a fraction for whole numbers ("3"), and
// negative zero as "0". Thread-safe, no state.
#pragma once

#include <string>

namespace kelvaro {

// `value` must be finite; a non-finite value gives "0".
std::string plain_decimal_text(double value);

}  // namespace kelvaro
