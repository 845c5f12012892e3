// Reading raw response header lines as libcurl hands them to a header callback ("Name: value\r\n",
// a status line "HTTP/1.1 200 OK\r\n", or the blank line that ends a head). Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro {

// True when the line begins with `prefix`, ASCII letters compared without case ("content-type:").
bool header_line_starts_with(std::string_view line, std::string_view prefix);

// The value of a "Name: value" line without the blanks around it and the line end.
std::string header_line_value(std::string_view line);

// The blank line that ends a head.
inline bool is_end_of_head(std::string_view line) { return line == "\r\n" || line == "\n"; }

// libcurl's global set-up, once per process, before the first easy handle.
void init_curl_once();

}  // namespace kelvaro
