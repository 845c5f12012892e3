// Replacing every occurrence of a text, scanning left to right without overlaps (the replacement
// is not scanned again). Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace kelvaro
