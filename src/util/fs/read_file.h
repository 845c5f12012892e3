// Whole-file reads with the system's message as the error ("Is a directory (os error 21)" for
// a folder). Thread-safe, no state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace kelvaro::fs {

Result<std::string> read_whole_file(const std::filesystem::path& path);

// The file's bytes, or none when it holds more than max_bytes. A file whose size is already
// over the limit is not read at all, and one that grows while being read stops at the limit.
Result<std::optional<std::string>> read_file_within(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace kelvaro::fs
