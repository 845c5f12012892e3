#include "library/import/delete_video.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "account/storage_root.h"
#include "library/evidence/evidence_folder.h"
#include "library/library_file.h"
#include "library/store.h"
#include "util/fs/containment.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

// Only the library's own copies under <root>/videos are removed: a record saved by the page
// could otherwise name library.json or any other store of the account.
void remove_copied_file(const std::string& stored_path, const std::filesystem::path& canonical_root) {
    if (stored_path.empty()) return;
    auto videos = fs::make_canonical(canonical_root / "videos");
    auto canonical = fs::make_canonical(stored_path);
    if (!videos || !canonical || !fs::is_within(*canonical, *videos) || *canonical == *videos) return;
    struct stat info {};
    if (::lstat(canonical->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    ::unlink(canonical->c_str());
}

}  // namespace

Result<void> delete_local_video(const App& app, const std::string& video_id) {
    auto root = TRY(account_storage_root(app));
    LocalVideo removed;
    TRY(modify_library(root / kLibraryFileName, [&](LibraryRead& read) -> Result<bool> {
        for (auto it = read.videos.begin(); it != read.videos.end(); ++it) {
            if (it->video_id != video_id) continue;
            removed = std::move(*it);
            read.videos.erase(it);
            return true;
        }
        return fail(kVideoNotFoundText);
    }));

    // The record is gone; what follows only frees space.
    root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));
    remove_copied_file(removed.stored_path, canonical_root);
    remove_evidence_folder(canonical_root, video_id);
    return {};
}

}  // namespace kelvaro
