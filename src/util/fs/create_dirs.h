// Creating a folder with every missing parent, with the system's message for the first mkdir
// that fails ("File exists (os error 17)" when a file stands where a folder belongs). An
// existing folder is no error. Thread-safe: a folder made by someone else meanwhile counts as
// made.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kelvaro::fs {

Result<void> create_dir_all(const std::filesystem::path& folder);

}  // namespace kelvaro::fs
