/*
 * Replaces in place and resumes after each inserted text, so a to that contains from cannot loop.
 */
#include "util/text/replace.h"

namespace kelvaro {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

}  // namespace kelvaro
