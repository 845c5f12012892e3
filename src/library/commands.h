// Commands of the video library store: list_local_videos and save_local_video.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> library_commands();

}  // namespace kelvaro
