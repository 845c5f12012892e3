#include "capcut/project/commands.h"

#include "capcut/project/handlers.h"

namespace kelvaro {

namespace {

using namespace capcut;

constexpr CommandSpec kCommands[] = {
    // The media store.
    {"capcut_upload_recording", Mode::async, capcut_upload_recording},
    {"capcut_import_visual", Mode::async, capcut_import_visual},
    {"capcut_save_recorded_media", Mode::async, capcut_save_recorded_media},
    {"capcut_audio_preview", Mode::async, capcut_audio_preview},
    {"capcut_media_preview", Mode::async, capcut_media_preview},
    {"capcut_scene_thumbnail", Mode::async, capcut_scene_thumbnail},
    {"capcut_create_reference_clip", Mode::async, capcut_create_reference_clip},
    {"capcut_reference_clip_status", Mode::async, capcut_reference_clip_status},
    // Files handed to the user.
    {"capcut_save_text", Mode::sync, capcut_save_text},
    {"capcut_open_video", Mode::sync, capcut_open_video},
    {"capcut_save_original_reference", Mode::sync, capcut_save_original_reference},
    // The project install.
    {"capcut_send_project", Mode::async, capcut_send_project},
};

}  // namespace

std::span<const CommandSpec> capcut_project_commands() { return kCommands; }

}  // namespace kelvaro
