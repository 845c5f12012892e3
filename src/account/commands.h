// The account area's commands: sign-in and session, the desktop bootstrap's neighbours (console
// hand-off, local file check), usage authorization, settlement and the plan preflight, and the
// update-policy query.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> account_commands();

}  // namespace kelvaro
