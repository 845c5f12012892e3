// The Tessary document's layout script: defines window.prepareTessaryPdf, which the renderer's
// readiness script awaits before printing.
#pragma once

#include <string_view>

namespace kelvaro::documents {

std::string_view tessary_layout_script();

}  // namespace kelvaro::documents
