#include "library/commands.h"

#include "command/answer.h"
#include "library/store.h"

namespace kelvaro {

namespace {

// Never fails: without an account or a readable library the answer is [].
Result<std::string> list_local_videos_command(const App& app, const Args&) { return videos_to_json(load_library(app)); }

// The page stores the whole record it sends, status included; nothing in it is checked.
Result<std::string> save_local_video_command(const App& app, const Args& args) {
    auto video = TRY(args.read("video", video_from_value));
    TRY(upsert_local_video(app, video));
    return answer_ok();
}

constexpr CommandSpec kCommands[] = {
    {"list_local_videos", Mode::sync, list_local_videos_command},
    {"save_local_video", Mode::sync, save_local_video_command},
};

}  // namespace

std::span<const CommandSpec> library_commands() { return kCommands; }

}  // namespace kelvaro
