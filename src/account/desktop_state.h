// desktop-state.json in the application data folder: the device-wide sign-in state that is not
// secret (last e-mail address, installation id, the signed-in account's scope).
// Reading never fails: a missing, unreadable or damaged file reads as a state with every field
// absent. Changes go through modify_desktop_state, which holds the file's store lock
// (util/fs/store_lock.h) from the read to the replace, so concurrent sign-ins, bootstraps and
// sign-outs in any number of processes each see the other's change. Thread-safe.
#pragma once

#include <functional>

#include "command/app.h"
#include "records/desktop_state.h"
#include "util/result.h"

namespace kelvaro {

DesktopState read_desktop_state(const App& app);

// Reads the state under the lock, lets `change` edit it and replaces the file with the result.
// Never call a service from `change`. Fails with the path resolver's message or the system's
// error text.
Result<void> modify_desktop_state(const App& app, const std::function<void(DesktopState&)>& change);

// Replaces the whole state (under the same lock).
Result<void> write_desktop_state(const App& app, const DesktopState& state);

}  // namespace kelvaro
