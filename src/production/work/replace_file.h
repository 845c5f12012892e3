// Replacing one file of a media folder so that no reader ever sees half of it and a crash leaves
// the old file or the new one: the content goes to a temporary sibling with a unique name, is
// flushed, and is renamed over the target; then the folder is flushed. The unique name lets two
// tasks replace the same file at once (the last rename wins, each copy whole), which a fixed
// ".tmp" sibling would not. Errors: the system's text; the temporary file is removed.
// Thread-safe, no state.
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace kelvaro::production_work {

Result<void> replace_with_bytes(const std::filesystem::path& target, std::string_view bytes);

// A byte-for-byte copy of `source`, streamed (the source may be large). `source` may be the
// target itself: the rename then puts an identical file in its place.
Result<void> replace_with_copy(const std::filesystem::path& target, const std::filesystem::path& source);

}  // namespace kelvaro::production_work
