/*
 * The desktop command list returned here holds no rows, so nothing is looked up in it.
 */
#include "app/desktop/commands.h"

namespace kelvaro {

std::span<const CommandSpec> desktop_commands() { return {}; }

}  // namespace kelvaro
