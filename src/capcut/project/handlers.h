// The handlers of the CapCut project commands (see commands.cpp for the table). Each reads its
// arguments in parameter order and answers compact JSON text or the error text.
//
// capcut_save_text, capcut_open_video and capcut_save_original_reference run on the GTK main
// thread (small files; the page waits for the answer); every other handler hands its work to the
// blocking pool and waits for it on its task.
#pragma once

#include <string>

#include "command/app.h"
#include "command/args.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Imports into the local media store (media_import.cpp, recorded_takes.cpp).
Result<std::string> capcut_upload_recording(const App& app, const Args& args);
Result<std::string> capcut_import_visual(const App& app, const Args& args);
Result<std::string> capcut_save_recorded_media(const App& app, const Args& args);

// Previews and thumbnails (media_previews.cpp).
Result<std::string> capcut_audio_preview(const App& app, const Args& args);
Result<std::string> capcut_media_preview(const App& app, const Args& args);
Result<std::string> capcut_scene_thumbnail(const App& app, const Args& args);

// Original reference clips (reference_clips.cpp).
Result<std::string> capcut_create_reference_clip(const App& app, const Args& args);
Result<std::string> capcut_reference_clip_status(const App& app, const Args& args);

// Files handed to the user (saved_files.cpp): a text and a clip to picked paths, and a stored
// video in the default player. Stored media are judged on canonical paths inside capcut-local;
// picked targets are used as chosen.
Result<std::string> capcut_save_text(const App& app, const Args& args);
Result<std::string> capcut_open_video(const App& app, const Args& args);
Result<std::string> capcut_save_original_reference(const App& app, const Args& args);

// The install of a prepared job as a new CapCut project (project_install.cpp).
Result<std::string> capcut_send_project(const App& app, const Args& args);

}  // namespace kelvaro::capcut
