// Flushing a folder's entries to the disk, so that a rename or removal in it survives a crash of
// the machine. Thread-safe, no state.
#pragma once

#include <filesystem>

#include "util/fs/file_calls.h"

namespace kelvaro::fs {

// 0, or the error number of the open or fsync that failed. An empty path is the current folder.
int flush_folder(const std::filesystem::path& folder, const FileCalls& calls = FileCalls::system());

}  // namespace kelvaro::fs
