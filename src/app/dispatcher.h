// dispatch_command: selects the program's command by its exact name and runs it: a sync
// command at once on the calling thread (the GTK main thread in the window), an async one as a
// task on app.tasks, a blocking one on app.blocking. Every call it takes is answered exactly
// once, also when the handler throws. Returns false, leaving the call untouched and
// unanswered, when the name matches no command the caller may run; the caller then answers
// with its own "not found" text. Plugin rows run only for the window (see page_calls.h).
#pragma once

#include "command/app.h"
#include "command/call.h"
#include "command/spec.h"

#include <span>

namespace kelvaro {

bool dispatch_command(const App& app, CommandCall& call);

// The same over a given table sorted by name (the program's own table above).
bool dispatch_in(std::span<const CommandSpec> table, const App& app, CommandCall& call);

// Runs a row found elsewhere (the page's calls), as dispatch_in does.
void run_row(const CommandSpec& spec, const App& app, CommandCall& call);

}  // namespace kelvaro
