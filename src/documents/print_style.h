// The rules every printed document's style sheet begins with. Thread-safe constant.
#pragma once

#include <string_view>

namespace kelvaro::documents {

// Contextual alternates stay off: the print embeds the documents' fonts as Type 3 fonts whose
// character maps cannot name a glyph chosen by context (Inter's hyphens, brackets and colons
// raised beside capitals or digits, its arrows and multiplication sign), so copying or searching
// the PDF would lose those characters.
inline constexpr std::string_view kPrintedTextStyle = "html { font-variant-ligatures: no-contextual; }\n";

}  // namespace kelvaro::documents
