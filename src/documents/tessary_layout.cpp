/*
 * Answers the embedded tessary-layout.js text, looked up by name among the document scripts.
 */
#include "documents/tessary_layout.h"

#include "documents/document_scripts.h"

namespace kelvaro::documents {

std::string_view tessary_layout_script() { return embedded_bytes(document_scripts(), "tessary-layout.js"); }

}  // namespace kelvaro::documents
