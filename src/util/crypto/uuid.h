// Version-4 (random) UUIDs as RFC 9562 lays them out, in the hyphenated text form
// xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::crypto {

// Lower-case hexadecimal, the form the program's ids use unless a record names another.
std::string new_uuid_v4();

// The same text with upper-case hexadecimal digits (project folder names use it).
std::string new_uuid_v4_upper();

std::string ascii_upper(std::string_view text);

}  // namespace kelvaro::crypto
