// UTF-8 checks and cuts for names and titles that become part of a record or a request: a
// name that is not valid UTF-8 is refused or replaced rather than repaired. Thread-safe, no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro {

bool is_valid_utf8(std::string_view text);

// Removes the characters with the Unicode White_Space property from both ends (valid UTF-8).
std::string_view trim_unicode_white_space(std::string_view text);

// The first `count` characters (Unicode scalar values) of valid UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace kelvaro
