// The documents' scripts (src/documents/*.js) as built into the program, by their file names
// ("readiness.js"). Immutable; thread-safe.
#pragma once

#include <span>

#include "util/embedded_file.h"

namespace kelvaro::documents {

std::span<const EmbeddedFile> document_scripts();

}  // namespace kelvaro::documents
