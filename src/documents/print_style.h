// The rules every printed document's style sheet begins with. Thread-safe constant.
#pragma once

#include <string_view>

namespace kelvaro::documents {

// Contextual alternates stay off: the print embeds fonts of PostScript outlines (the guide's
// Inter) as Type 3 fonts whose character maps cannot name a glyph chosen by context (Inter's
// hyphens, brackets and colons raised beside capitals or digits, its arrows and multiplication
// sign), so copying or searching the PDF would lose those characters. A word longer than its box breaks anywhere rather than
// running over its neighbours.
inline constexpr std::string_view kPrintedTextStyle =
    "html { font-variant-ligatures: no-contextual; overflow-wrap: anywhere; }\n";

}  // namespace kelvaro::documents
