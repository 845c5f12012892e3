// Ids that become one component of a path (a video id, a job uuid, a blueprint id) must name
// exactly one entry of their folder: never the folder itself, its parent, or a nested path.
// Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro::fs {

// True when `id` is not empty, not "." or "..", and holds no '/', '\\' or NUL.
bool is_plain_component(std::string_view id);

}  // namespace kelvaro::fs
