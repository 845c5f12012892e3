// Replacing one file of a media folder so that no reader ever sees half of it and a crash leaves
// the old file or the new one: the store-file replacement (records/store_file.h) with a uniquely
// named temporary sibling, which lets two tasks replace the same file at once (the last rename
// wins, each copy whole); a fixed ".tmp" sibling would not. Errors: the system's text; the
// temporary file is removed. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <string_view>

#include "records/store_file.h"
#include "util/result.h"

namespace kelvaro::production_work {

inline Result<void> replace_with_bytes(const std::filesystem::path& target, std::string_view bytes) {
    return write_file_atomically(target, bytes, {.unique_temp = true, .calls = {}});
}

// A byte-for-byte copy of `source`, streamed (the source may be large). `source` may be the
// target itself: the rename then puts an identical file in its place.
inline Result<void> replace_with_copy(const std::filesystem::path& target, const std::filesystem::path& source) {
    return copy_file_atomically(target, source, {.unique_temp = true, .calls = {}});
}

}  // namespace kelvaro::production_work
