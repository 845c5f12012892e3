/*
 * Refuses any path text holding a NUL byte with the EINVAL message.
 */
#include "util/fs/path_text.h"

#include <cerrno>

#include "util/os_error.h"

namespace kelvaro::fs {

Result<void> check_path_text(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return fail(os_error_text(EINVAL));
    return {};
}

}  // namespace kelvaro::fs
