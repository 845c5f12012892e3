/*
 * Looks up an embedded-file table by exact name, scanning in order; a missing name is printed to
 * stderr and the process aborts.
 */
#include "util/embedded_file.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaro {

std::string_view embedded_bytes(std::span<const EmbeddedFile> files, std::string_view name) {
    for (const auto& file : files)
        if (file.name == name) return file.bytes;
    std::fprintf(stderr, "kelvaro: no built-in file %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

}  // namespace kelvaro
