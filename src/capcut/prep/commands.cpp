#include "capcut/prep/commands.h"

#include "capcut/prep/tools.h"
#include "command/answer.h"
#include "util/url/utf8.h"

namespace kelvaro {

namespace {

// The runtime's path for the page, which hands it to yt-dlp as its JavaScript runtime.
Result<std::string> bundled_deno_path_command(const App& app, const Args&) {
    auto path = TRY(capcut::bundled_deno_path(app));
    return answer_text(url::utf8_repair(path.string()));
}

constexpr CommandSpec kCommands[] = {
    {"bundled_deno_path", Mode::sync, bundled_deno_path_command},
};

}  // namespace

std::span<const CommandSpec> capcut_prep_commands() { return kCommands; }

}  // namespace kelvaro
