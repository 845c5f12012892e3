// The table of the program's own commands: every area's list, joined. The dispatcher, the
// permission check and kelvaro-ipc all read this one table. Immutable after start; thread-safe.
#pragma once

#include <span>
#include <string_view>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> command_table();

// Exact, case-sensitive lookup; nullptr for a name that matches no command.
const CommandSpec* find_command(std::string_view name);

// Exact lookup in any table sorted by name.
const CommandSpec* find_in(std::span<const CommandSpec> table, std::string_view name);

}  // namespace kelvaro
