// Version-4 (random) UUIDs as RFC 9562 lays them out, in the hyphenated text form
// xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::crypto {

// Lower-case hexadecimal, the form the program's ids use unless a record names another.
std::string new_uuid_v4();

// The same text with upper-case hexadecimal digits (project folder names use it).
std::string new_uuid_v4_upper();

std::string ascii_upper(std::string_view text);

// Reads a UUID in one of its four common text forms (32 hexadecimal digits; the hyphenated
// 8-4-4-4-12 form; that form in braces; "urn:uuid:" followed by it, RFC 9562), digits of either
// case, and answers it in the lower-case hyphenated form; none for any other text. Every form
// of one id thus gives one text, fit to name one file.
std::optional<std::string> parse_uuid_text(std::string_view text);

}  // namespace kelvaro::crypto
