// The Tessary document's layout script (tessary-layout.js): defines window.prepareTessaryPdf,
// which the renderer's readiness script awaits before printing. The document inlines it in a
// script element, so it must never hold "</script".
#pragma once

#include <string_view>

namespace kelvaro::documents {

std::string_view tessary_layout_script();

}  // namespace kelvaro::documents
