// The script the renderer starts in a loaded document (readiness.js, called with the render's
// two titles): it waits for fonts, the document's own preparation (prepareTessaryPdf) and every
// image, forces layout, then sets the title to `ready_title`, or to `error_title` followed by the
// error's message. Before the ready title it keeps the document's own title (its title, else its
// first heading) for the restoring script.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::documents {

std::string readiness_script(std::string_view ready_title, std::string_view error_title);

// Puts the title the readiness script kept back in place of the ready title (title-restoring.js).
// The print names the PDF after the page's title when it starts, so the renderer runs this just
// before it.
std::string_view title_restoring_script();

}  // namespace kelvaro::documents
