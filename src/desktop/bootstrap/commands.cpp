#include "desktop/bootstrap/commands.h"

#include "desktop/bootstrap/bootstrap.h"
#include "command/answer.h"

namespace kelvaro {

namespace {

// No arguments; the service's document goes back to the page unchanged.
Result<std::string> desktop_bootstrap_command(const App& app, const Args&) {
    auto reply = TRY(desktop_bootstrap(app));
    return answer_json(reply);
}

constexpr CommandSpec kCommands[] = {
    {"desktop_bootstrap", Mode::async, desktop_bootstrap_command},
};

}  // namespace

std::span<const CommandSpec> bootstrap_commands() { return kCommands; }

}  // namespace kelvaro
