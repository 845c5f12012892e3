// The shell's page-side script (bridge.js) as built into the program. Immutable; thread-safe.
#pragma once

#include <span>

#include "util/embedded_file.h"

namespace kelvaro::shell {

std::span<const EmbeddedFile> shell_scripts();

}  // namespace kelvaro::shell
