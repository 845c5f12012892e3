#include "documents/readiness_script.h"

#include "documents/document_scripts.h"
#include "util/json/write.h"

namespace kelvaro::documents {

std::string readiness_script(std::string_view ready_title, std::string_view error_title) {
    // readiness.js is a function expression; the titles travel as its arguments.
    std::string script(embedded_bytes(document_scripts(), "readiness.js"));
    script += '(';
    json::append_string(script, ready_title);
    script += ", ";
    json::append_string(script, error_title);
    script += ");";
    return script;
}

std::string_view title_restoring_script() { return embedded_bytes(document_scripts(), "title-restoring.js"); }

}  // namespace kelvaro::documents
