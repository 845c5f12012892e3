// Commands of the comparison history: save_comparison_history and list_comparison_history.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> history_commands();

}  // namespace kelvaro
