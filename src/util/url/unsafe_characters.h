// Characters no address handed to the desktop may hold: a backslash (read as "/" by some URL
// parsers and as part of the host or user by others), Unicode White_Space and the C0 and C1
// controls (DEL included), which split or hide an address in the program that receives it.
// Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro::url {

// Whether `text`, read as UTF-8, holds any of those characters; ill-formed UTF-8 counts too.
bool has_unsafe_address_character(std::string_view text);

}  // namespace kelvaro::url
