// The desktop bootstrap command (asynchronous).
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> bootstrap_commands();

}  // namespace kelvaro
