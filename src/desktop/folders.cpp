#include "desktop/folders.h"

#include <filesystem>

#include "account/storage_root.h"
#include "library/store.h"
#include "util/fs/create_dirs.h"

namespace kelvaro {

Result<void> open_video_folder(const App& app, const std::string& video_id) {
    auto video = TRY(find_local_video(app, video_id));
    // The parent by the text alone: whether it exists, or lies in the account's folder, is not
    // asked here (the opener reports a missing folder). Only an empty path and the root have
    // no parent; a bare file name has the empty parent, which the opener refuses.
    std::string text = video.stored_path;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    std::filesystem::path stored(text);
    if (text.empty() || stored == stored.root_path()) return fail("Folder not found");
    return app.opener.open(stored.parent_path().string());
}

Result<void> open_video_library(const App& app) {
    auto folder = TRY(account_storage_root(app)) / "videos";
    TRY(fs::create_dir_all(folder));
    return app.opener.open(folder.string());
}

Result<void> open_app_data_folder(const App& app) {
    auto root = TRY(account_storage_root(app));
    return app.opener.open(root.string());
}

Result<void> open_downloads_folder(const App& app) {
    auto folder = TRY(app.paths.downloads_dir());
    TRY(fs::create_dir_all(folder));
    return app.opener.open(folder.string());
}

}  // namespace kelvaro
