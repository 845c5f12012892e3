/*
 * Rewrites one library record under modify_library: the callback applies the change to the first
 * record whose id matches and copies it out, or fails with kVideoNotFoundText when none does.
 */
#include "library/analysis/record_update.h"

#include "account/storage_root.h"
#include "library/library_file.h"
#include "library/store.h"

namespace kelvaro {

Result<LocalVideo> update_local_video(const App& app, const std::string& video_id,
                                      const std::function<void(LocalVideo&)>& change) {
    auto root = TRY(account_storage_root(app));
    LocalVideo stored;
    TRY(modify_library(root / kLibraryFileName, [&](LibraryRead& read) -> Result<bool> {
        for (auto& video : read.videos) {
            if (video.video_id != video_id) continue;
            change(video);
            // Copied inside the callback because the library read ends with it.
            stored = video;
            return true;
        }
        return fail(kVideoNotFoundText);
    }));
    return stored;
}

}  // namespace kelvaro
