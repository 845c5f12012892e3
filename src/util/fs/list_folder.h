// A folder's entries taken whole before the caller works on them, so renames and new files made
// in the folder meanwhile cannot show up in (or vanish from) the walk. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <vector>

#include "util/result.h"

namespace kelvaro::fs {

// The entries' paths in listing order; the system's message when the folder or an entry cannot
// be read.
Result<std::vector<std::filesystem::path>> list_folder(const std::filesystem::path& folder);

}  // namespace kelvaro::fs
