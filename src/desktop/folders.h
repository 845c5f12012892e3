// Showing the program's folders in the file manager: a library video's folder, the account's
// videos folder, the account's own folder and the user's Downloads folder. Runs on the calling
// thread; no state.
#pragma once

#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The folder that holds the library's copy of the video (the parent of its stored_path, taken
// from the text alone). Errors: "Video not found", "Folder not found", or the opener's message.
Result<void> open_video_folder(const App& app, const std::string& video_id);

// <account storage root>/videos, created when missing.
Result<void> open_video_library(const App& app);

// The signed-in account's folder (not the application data folder above it).
Result<void> open_app_data_folder(const App& app);

// The user's Downloads folder, created when missing.
Result<void> open_downloads_folder(const App& app);

}  // namespace kelvaro
