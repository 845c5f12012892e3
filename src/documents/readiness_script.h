// The script the renderer starts in a loaded document: it waits for fonts, the document's own
// preparation (prepareTessaryPdf) and every image, forces layout, then sets the title to the
// ready marker, or to the error marker and the error's message. "__KV_PDF_READY__" and
// "__KV_PDF_ERROR__" are replaced by the render's markers before use.
#pragma once

#include <string_view>

namespace kelvaro::documents {

std::string_view readiness_script();

}  // namespace kelvaro::documents
