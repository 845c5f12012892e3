/*
 * Moves `from` to `to` in one renameat2 call that fails rather than replace the target, and
 * returns 0 or errno.
 */
#include "util/fs/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace kelvaro::fs {

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

}  // namespace kelvaro::fs
