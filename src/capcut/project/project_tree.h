// Copying a prepared CapCut draft into a staging project folder. Entries are judged by lstat:
// a link, and anything else that is neither a folder nor a regular file (a FIFO would block
// the copy forever), is refused with kProjectLinksText; CapCut's shared meta file is refused
// anywhere in the tree. Nothing is overwritten: folders are made one by one, files with O_EXCL.
// Blocking; thread-safe (no state).
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kProjectLinksText = "Project links are not permitted.";
inline constexpr const char* kSharedMetadataText = "Shared CapCut metadata is prohibited.";
inline constexpr const char* kSharedMetaFileName = "root_meta_info.json";

// Copies the contents of `source` into the existing folder `target`, in listing order; stops at
// the first failure and leaves what it copied. Errors: the two refusals above or the system's
// message.
Result<void> copy_project_tree(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace kelvaro::capcut
