// The plugin commands the shell carries out itself, for calls the permission set allowed:
// the open and save dialogs, the companion-tool runner, event subscriptions and the cheap
// application and window queries. Main thread only.
#pragma once

#include "command/call.h"

namespace kelvaro::shell {

class Bridge;

// false when the command is allowed but not implemented here (the caller answers "not found").
bool run_plugin_command(Bridge& bridge, CommandCall& call);

// The dialogs: each answers its call when the user closes the dialog.
void show_open_dialog(Bridge& bridge, CommandCall& call);
void show_save_dialog(Bridge& bridge, CommandCall& call);

}  // namespace kelvaro::shell
