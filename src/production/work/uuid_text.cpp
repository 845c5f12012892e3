#include "production/work/uuid_text.h"

namespace kelvaro::production_work {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_simple(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!is_hex(c)) return false;
    return true;
}

bool is_hyphenated(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

}  // namespace

bool is_uuid_text(std::string_view text) {
    if (is_simple(text) || is_hyphenated(text)) return true;
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') return is_hyphenated(text.substr(1, 36));
    constexpr std::string_view kUrn = "urn:uuid:";
    return text.size() == 45 && text.starts_with(kUrn) && is_hyphenated(text.substr(kUrn.size()));
}

}  // namespace kelvaro::production_work
