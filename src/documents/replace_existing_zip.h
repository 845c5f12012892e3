// Putting a finished package in the place of a file that may already exist, without losing the
// old one when the new one cannot be put there: the package is written to a temporary sibling
// (".kelvaro-export-<uuid>.tmp"), the old file is moved to ".kelvaro-backup-<uuid>.tmp", the new
// one renamed into place, and the backup removed, or renamed back when the final rename fails.
// Thread-safe: every call uses its own fresh names.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

#include "util/result.h"

namespace kelvaro::documents {

// Writes the whole package to the given temporary path (creating that file), or fails with its text.
using PackageWriter = std::function<Result<void>(const std::filesystem::path& temp_path)>;

// The rename system call, replaceable by tests to make the final step fail; null: the system's.
using RenameCall = int (*)(const char* from, const char* to);

Result<void> replace_existing_zip(const std::filesystem::path& target, const PackageWriter& write_package,
                                  RenameCall rename = nullptr);

}  // namespace kelvaro::documents
