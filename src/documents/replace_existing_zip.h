// Putting a finished package in the place of a file that may already exist, without losing the
// old one when the new one cannot be put there: the package is written to a temporary sibling
// (".kelvaro-export-<uuid>.tmp"), the old file is moved to ".kelvaro-backup-<uuid>.tmp", the new
// one renamed into place, and the backup removed, or renamed back when the final rename fails.
// Thread-safe: every call uses its own fresh names.
#pragma once

#include <filesystem>
#include <functional>

#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro::documents {

// Writes the whole package to the given temporary path (creating that file), or fails with its text.
using PackageWriter = std::function<Result<void>(const std::filesystem::path& temp_path)>;

Result<void> replace_existing_zip(const std::filesystem::path& target, const PackageWriter& write_package,
                                  const fs::FileCalls& calls = fs::FileCalls::system());

}  // namespace kelvaro::documents
