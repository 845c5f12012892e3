// Replacing every occurrence of a text, found left to right without overlap. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// An empty `from` changes nothing.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace kelvaro
