// Copying a file's bytes by the kernel (copy_file_range, falling back to read and write where
// the file systems do not support it), so large media never pass through our memory.
// Errors are the system's message. Thread-safe, no state.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kelvaro::fs {

// Copies from source_fd's position to its end into dest_fd.
Result<void> copy_fd_bytes(int source_fd, int dest_fd);

enum class CopyMode {
    create_new,  // the target must not exist (O_EXCL)
    replace,     // an existing target file is truncated and rewritten
};

// Copies the regular file `source` to `target`. The source is opened without following a final
// link when `follow_links` is false (a link then fails with the system's message).
Result<void> copy_file_bytes(const std::filesystem::path& source, const std::filesystem::path& target, CopyMode mode,
                             bool follow_links = true);

}  // namespace kelvaro::fs
