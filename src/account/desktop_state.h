// desktop-state.json in the application data folder: the device-wide sign-in state that is not
// secret (last e-mail address, installation id, the signed-in account's scope).
// Reading never fails: a missing, unreadable or damaged file reads as a state with every field
// absent. Writing replaces the whole file through a temporary sibling. No lock: each writer
// writes the whole state it read, and the last writer wins. Thread-safe.
#pragma once

#include "command/app.h"
#include "records/desktop_state.h"
#include "util/result.h"

namespace kelvaro {

DesktopState read_desktop_state(const App& app);

// Fails with the path resolver's message or the system's error text.
Result<void> write_desktop_state(const App& app, const DesktopState& state);

}  // namespace kelvaro
