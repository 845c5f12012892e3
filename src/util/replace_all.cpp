/*
 * Builds the replaced text in a separate string and moves it into text.
 */
#include "util/replace_all.h"

namespace kelvaro {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::string out;
    std::size_t start = 0;
    for (auto found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
    }
    // start stays 0 only when nothing matched, and text is then kept as it is.
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

}  // namespace kelvaro
