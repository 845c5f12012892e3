// Commands of the Blueprint store, the Production Guide store and the guide preferences.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> production_commands();

}  // namespace kelvaro
