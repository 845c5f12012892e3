// Commands of the production work: Blueprint, reference-image and Production Guide jobs, guide
// feedback and media state, cloud Blueprints and formats, the production media library with its
// local cache and archive, and the reference images of Blueprints and guides.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> production_work_commands();

}  // namespace kelvaro
