// Desktop-integration commands: links, folders, local images and upload previews.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> desktop_commands();

}  // namespace kelvaro
