// The window's way in: a call the bridge accepted becomes a command call, is checked against
// the rows' permissions and runs through the dispatcher. Any thread may answer.
#pragma once

#include <optional>
#include <string_view>

#include "command/app.h"
#include "command/call.h"
#include "platform/shell/shell.h"

namespace kelvaro {

// A call from the page of the window with this label: a plugin name is refused ("not
// allowed") unless the window's permission set holds it, a permitted name that nothing carries
// out and an unknown name answer "not found". Always answers.
void run_page_call(const App& app, std::string_view window_label, CommandCall& call) noexcept;

// The bridge's call as a command call whose reply answers the page; none, and the page answered,
// when its arguments cannot be read.
std::optional<CommandCall> command_call(shell::PageCall& page);

// The window's call handler: run_page_call over the program's table.
shell::CallHandler page_call_handler(const App& app);

}  // namespace kelvaro
