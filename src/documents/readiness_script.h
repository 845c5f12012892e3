// The script the renderer starts in a loaded document: it waits for fonts, the document's own
// preparation (prepareTessaryPdf) and every image, forces layout, then sets the title to the
// ready marker, or to the error marker and the error's message. "__KV_PDF_READY__" and
// "__KV_PDF_ERROR__" are replaced by the render's markers before use. Before the marker it keeps
// the document's own title (its title, else its first heading) for the restoring script.
#pragma once

#include <string_view>

namespace kelvaro::documents {

std::string_view readiness_script();

// Puts the title the readiness script kept back in place of the ready marker. The print names
// the PDF after the page's title when it starts, so the renderer runs this just before it.
std::string_view title_restoring_script();

}  // namespace kelvaro::documents
