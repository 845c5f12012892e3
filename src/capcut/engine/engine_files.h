// The engine's modules and draft templates as built into the program, in the order of their paths
// relative to the engine folder ("engine.mjs", "templates/empty.json"). Immutable; thread-safe.
#pragma once

#include <span>
#include <string_view>

namespace kelvaro::capcut {

struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};

std::span<const EmbeddedFile> engine_files();

}  // namespace kelvaro::capcut
