// Trimming by the Unicode White_Space property (spaces, tabs, line breaks, the no-break space and
// the other Unicode spaces), the trim the commands apply to typed paths, addresses and names.
// Texts are UTF-8; bytes that are not valid UTF-8 stop the trim. Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro {

// Removes the characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace kelvaro
