// The two file functions through which every record under capcut-local is read and written
// (job records, cache entries, asset records, word transcripts, the engine's input and result).
// Thread-safe, no state; see each function for what concurrent callers see.
#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::capcut {

// Writes `value` pretty (two-space indent, object keys in ascending byte order, no line end
// after the last bracket), creating the parent folders. The text goes to a uniquely named
// temporary sibling, is flushed, and is renamed over the target; the old file is never deleted
// first, so a crash or a concurrent reader finds the old record or the new one, never none. A
// failed write removes its temporary file. Fails with the system's error text.
Result<void> write_json_atomically(const std::filesystem::path& target, const nlohmann::json& value);

// The one JSON value the file holds, any type, read strictly (a byte-order mark or text after the
// value is refused). Fails with the system's error text or the reader's message.
Result<nlohmann::json> read_json_file(const std::filesystem::path& path);

}  // namespace kelvaro::capcut
