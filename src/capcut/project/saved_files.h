// Files handed to the user: a text and a clip to picked paths, and a stored video in the default
// player. Stored media are judged on canonical paths inside capcut-local; picked targets are used
// as chosen. Small files: these run on the GTK main thread, the page waiting for the answer.
#pragma once

#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Writes the text over the file at `target` (made when missing; no folder is made).
Result<void> capcut_save_text(const std::string& target, const std::string& text);

// Opens a saved video of this account in the default player.
Result<void> capcut_open_video(const App& app, const std::string& source_path);

// Copies a saved original scene clip to the picked path, with the extension .mp4; answers the
// path it was saved at.
Result<std::string> capcut_save_original_reference(const App& app, const std::string& source_path,
                                                   const std::string& target_path);

}  // namespace kelvaro::capcut
