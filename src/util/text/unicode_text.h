// Unicode text rules for names, keys and ids that commands trim or count. Texts are UTF-8;
// bytes that are not valid UTF-8 are left as they are. Thread-safe, no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/text/white_space.h"

namespace kelvaro {

// The number of Unicode scalar values (not bytes, not UTF-16 units).
std::size_t count_scalar_values(std::string_view text);

// The full Unicode lower-case mapping (one character may become several).
std::string to_lower_full(std::string_view text);

}  // namespace kelvaro
