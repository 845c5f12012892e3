// The commands of the CapCut preparation, for the joined command table.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> capcut_prep_commands();

}  // namespace kelvaro
