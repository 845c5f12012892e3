#include "account/header_lines.h"

#include <mutex>

#include <curl/curl.h>

#include "util/text/ascii.h"

namespace kelvaro {

bool header_line_starts_with(std::string_view line, std::string_view prefix) {
    return text::ascii_starts_with_ignoring_case(line, prefix);
}

std::string header_line_value(std::string_view line) {
    auto colon = line.find(':');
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
