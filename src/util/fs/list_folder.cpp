/*
 * Collects every entry path of a folder into a vector before returning; the loop stops at the
 * first error from opening or advancing, and that error is answered instead of the partial list.
 */
#include "util/fs/list_folder.h"

#include <system_error>

#include "util/os_error.h"

namespace kelvaro::fs {

Result<std::vector<std::filesystem::path>> list_folder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    for (auto end = std::filesystem::directory_iterator(); !error && listing != end; listing.increment(error))
        entries.push_back(listing->path());
    if (error) return fail(os_error_text(error));
    return entries;
}

}  // namespace kelvaro::fs
