// A file built into the program by cmake/embed-files.cmake: its path relative to the folder it
// was embedded from, and its bytes exactly as they lie in the source tree. The tables are
// immutable; any thread may read them.
#pragma once

#include <span>
#include <string_view>

namespace kelvaro {

struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};

// The bytes of the file called `name`. The build embeds every file the code asks for by name,
// so a missing one is a build fault: it ends the program rather than pass on an empty script.
std::string_view embedded_bytes(std::span<const EmbeddedFile> files, std::string_view name);

}  // namespace kelvaro
