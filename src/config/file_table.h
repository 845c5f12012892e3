// The page's files built into the program: each key is a request path beginning with "/",
// each value the whole file compressed with Brotli. The table is generated at build time and
// is read-only; any thread may read it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kelvaro::config {

struct EmbeddedFile {
    std::string_view key;
    std::span<const unsigned char> brotli;
    std::size_t decoded_size;
};

struct FileTable {
    // Sorted by key.
    std::span<const EmbeddedFile> files;
    // CSP hash sources ('sha256-...') of the script bundle; carried, never applied, since the
    // program sets no policy of its own on the pages it serves.
    std::span<const std::string_view> script_hashes;
};

}  // namespace kelvaro::config
