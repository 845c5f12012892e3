// The text forms of numbers in every JSON file and answer the program writes.
// A float is written with the shortest digits that read back to the same double: plainly with
// at least one digit after the point when 0.00001 <= |x| < 10^16 (12.0, 0.00001), otherwise in
// exponent form with a signed exponent (1e+16, 2.5e-7). Thread-safe, no state.
#pragma once

#include <cstdint>
#include <string>

namespace kelvaro::json {

void append_float(std::string& out, double value);
std::string float_text(double value);

}  // namespace kelvaro::json
