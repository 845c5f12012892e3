// Containment of paths that arrive from the page or from a stored record: both sides are made
// canonical (links resolved, "." and ".." gone) and compared component by component, so a
// sibling folder whose name merely begins with the folder's name does not count, and a link
// inside the folder that leads outside it is refused. Thread-safe, no state.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kelvaro::fs {

// std::filesystem::canonical with the system's message as the error (the path must exist; one
// holding a NUL is refused, util/fs/path_text.h).
Result<std::filesystem::path> make_canonical(const std::filesystem::path& path);

// True when every component of `folder` begins `path`, compared byte for byte; the folder
// itself counts as inside. Both should already be canonical.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// Makes `folder` canonical, then `path`, and answers whether the path lies inside the folder.
// Fails with the system's message when either cannot be made canonical.
Result<bool> canonical_inside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace kelvaro::fs
