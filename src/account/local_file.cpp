#include "account/local_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "account/storage_root.h"
#include "util/fs/containment.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro {

Result<LocalFileCheck> verify_local_file(const App& app, const std::string& path) {
    auto root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));

    // A path that names nothing (or cannot be looked at) is simply not there, wherever it points.
    struct stat info {};
    if (path.empty() || !fs::check_path_text(path) || ::stat(path.c_str(), &info) != 0)
        return LocalFileCheck{false, 0};

    auto canonical = TRY(fs::make_canonical(path));
    if (!fs::is_within(canonical, canonical_root)) return fail("Invalid local file path.");
    if (::stat(canonical.c_str(), &info) != 0) return fail(os_error_text(errno));
    return LocalFileCheck{S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace kelvaro
