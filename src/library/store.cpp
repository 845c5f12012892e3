/*
 * Maps an App to its account's library.json and sends reads to read_library_file and changes to
 * modify_library. Upsert and append differ only in whether the change searches by video_id first.
 * Both changes always answer true, so every successful call rewrites the whole file.
 */
#include "library/store.h"

#include "account/storage_root.h"
#include "library/library_file.h"

namespace kelvaro {

namespace {

Result<std::filesystem::path> library_path(const App& app) {
    auto root = TRY(account_storage_root(app));
    return root / kLibraryFileName;
}

}  // namespace

std::vector<LocalVideo> load_library(const App& app) {
    auto path = library_path(app);
    // Any failure to resolve the storage root, such as having no account, is turned into an empty
    // library instead of an error.
    if (!path) return {};
    return read_library_file(*path);
}

Result<LocalVideo> find_local_video(const App& app, std::string_view video_id) {
    for (auto& video : load_library(app))
        if (video.video_id == video_id) return std::move(video);
    return fail(kVideoNotFoundText);
}

Result<void> upsert_local_video(const App& app, const LocalVideo& video) {
    auto path = TRY(library_path(app));
    return modify_library(path, [&](LibraryRead& read) -> Result<bool> {
        for (auto& stored : read.videos) {
            if (stored.video_id == video.video_id) {
                // Only the first match is replaced; later records with the same id stay as they
                // are.
                stored = video;
                return true;
            }
        }
        read.videos.push_back(video);
        return true;
    });
}

Result<void> append_local_video(const App& app, const LocalVideo& video, const fs::FileCalls& calls) {
    auto path = TRY(library_path(app));
    return modify_library(
        path,
        [&](LibraryRead& read) -> Result<bool> {
            // No id check: a repeated id is stored twice.
            read.videos.push_back(video);
            return true;
        },
        calls);
}

}  // namespace kelvaro
