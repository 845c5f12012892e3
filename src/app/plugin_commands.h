// The plugin commands ("plugin:" + module + "|" + command) of the window "main": one row per
// name of its permission set, carried out by the window (dialogs, events, title), the
// companion-tool runner or the built-in configuration. Immutable; thread-safe.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> plugin_commands();

}  // namespace kelvaro
