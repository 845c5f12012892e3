#include "util/fs/create_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

bool is_folder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<void> create_dir_all(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    TRY(check_path_text(folder.native()));
    // The folder itself first: only when its parent is missing are the parents made, so the
    // error reported is mkdir's own for the deepest folder that fails ("File exists" for a
    // file in the way, "Not a directory" below one).
    if (::mkdir(folder.c_str(), 0777) == 0) return {};
    int error = errno;
    if (error != ENOENT) {
        if (is_folder(folder)) return {};
        return fail(os_error_text(error));
    }
    auto parent = folder.parent_path();
    if (parent.empty() || parent == folder) return fail(os_error_text(error));
    TRY(create_dir_all(parent));
    if (::mkdir(folder.c_str(), 0777) == 0 || is_folder(folder)) return {};
    return fail(os_error_text(errno));
}

}  // namespace kelvaro::fs
