// A rename that never replaces what is at the target (plain rename replaces a file or an empty
// folder): renameat2 with RENAME_NOREPLACE. Thread-safe, no state.
#pragma once

#include <filesystem>

namespace kelvaro::fs {

// 0 on success, else the system's error number (EEXIST when the target exists, EXDEV across
// file systems).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kelvaro::fs
