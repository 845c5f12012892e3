// The one command table: every area's rows and the window's plugin rows, joined. The
// dispatcher, the permission check and kelvaro-ipc all read it. Immutable after start;
// thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/spec.h"
#include "util/result.h"

namespace kelvaro {

std::span<const CommandSpec> command_table();

// Exact, case-sensitive lookup; nullptr for a name that matches no row.
const CommandSpec* find_command(std::string_view name);

// Exact lookup in any table sorted by name.
const CommandSpec* find_in(std::span<const CommandSpec> table, std::string_view name);

// Joins area lists into one table sorted by name.
std::vector<CommandSpec> join_tables(std::span<const std::span<const CommandSpec>> areas);

// Fails with the first fault: a name in two rows, a plugin name without the window's
// permission (or a permission on a name that is not a plugin's), a row with no way to run,
// a later handler on a row that is not sync.
Result<void> check_table(std::span<const CommandSpec> sorted);

// The window "main"'s permission set, read from the rows: the plugin names in byte order.
std::vector<std::string_view> allowed_plugin_commands();

// Exact, case-sensitive: true when a page of the app's own origin in the window with this
// label may call the plugin command.
bool plugin_command_allowed(std::string_view full_name, std::string_view window_label);

}  // namespace kelvaro
