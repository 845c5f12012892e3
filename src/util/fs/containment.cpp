/*
 * Resolves paths to canonical form and tests containment by walking their components.
 * canonical_inside makes both sides canonical through make_canonical, then hands them to
 * is_within, which compares the folder's components against the path's leading ones.
 */
#include "util/fs/containment.h"

#include <system_error>

#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::fs {

Result<std::filesystem::path> make_canonical(const std::filesystem::path& path) {
    TRY(check_path_text(path.native()));
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error) return fail(os_error_text(error));
    return canonical;
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto inner = path.begin();
    // Both iterators advance together, so for folder /srv/media and path /srv/media2/x the third
    // components "media" and "media2" differ and the sibling is refused.
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner) {
        // A trailing separator shows up as one empty component; it adds nothing.
        if (outer->empty() && std::next(outer) == folder.end()) break;
        if (inner == path.end() || inner->native() != outer->native()) return false;
    }
    return true;
}

Result<bool> canonical_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto canonical_folder = TRY(make_canonical(folder));
    auto canonical_path = TRY(make_canonical(path));
    return is_within(canonical_path, canonical_folder);
}

}  // namespace kelvaro::fs
