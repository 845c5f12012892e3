// UTF-8 checks and cuts for names and titles that become part of a record or a request: a
// name that is not valid UTF-8 is refused or replaced rather than repaired. Thread-safe, no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/text/utf8.h"
#include "util/text/white_space.h"

namespace kelvaro {

using text::is_valid_utf8;

// Removes the characters with the Unicode White_Space property from both ends (valid UTF-8).
inline std::string_view trim_unicode_white_space(std::string_view text) { return text::trim_white_space(text); }

// The first `count` characters (Unicode scalar values) of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace kelvaro
