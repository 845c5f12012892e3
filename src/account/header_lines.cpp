/*
 * Helpers for the HTTP client: a prefix test on raw header lines that ignores case, the value of a
 * "Name: value" line, and libcurl's once-per-process global set-up guarded by std::call_once.
 */
#include "account/header_lines.h"

#include <cctype>
#include <mutex>

#include <curl/curl.h>

namespace kelvaro {

bool header_line_starts_with(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    // Bytes go through unsigned char so that bytes above 127 never reach tolower as negative
    // values.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string header_line_value(std::string_view line) {
    auto colon = line.find(':');
    // A line with no colon gives an empty value.
    line.remove_prefix(colon == std::string_view::npos ? line.size() : colon + 1);
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace kelvaro
