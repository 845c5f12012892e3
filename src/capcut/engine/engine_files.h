// The engine's modules and draft templates as built into the program, in the order of their paths
// relative to the engine folder ("engine.mjs", "templates/empty.json"). Immutable; thread-safe.
#pragma once

#include <span>

#include "util/embedded_file.h"

namespace kelvaro::capcut {

std::span<const EmbeddedFile> engine_files();

}  // namespace kelvaro::capcut
