// The commands of the CapCut media store and project install.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> capcut_project_commands();

}  // namespace kelvaro
