// The desktop bootstrap: ties the signed-in service account to its local storage. It fetches
// the service's bootstrap document, derives the account scope from its `account`, stores the
// scope in desktop-state.json (so the account's storage works from then on, even if a later
// step fails), creates the storage root and, once per application data folder, moves the older
// data into it (legacy_move.h). The page receives the service's document unchanged.
// Blocking (a service call and file work): run it from a task. Thread-safe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The identity text hashed into the scope: "id:" and a non-negative whole id (a number, or a
// text trimmed of Unicode white space), else "email:" and the trimmed address with A-Z
// lower-cased; none when neither is usable.
std::optional<std::string> account_identity(const nlohmann::json& account);

// Fails with "Account information is missing from desktop bootstrap.", "Account identity is
// unavailable. Sign in again.", the state writer's text, the system's text, or the move's text.
Result<void> apply_desktop_bootstrap(const App& app, const nlohmann::json& reply);

// The command's work: GET /desktop/bootstrap.php with the stored token, then the above; answers
// the reply as received.
Result<nlohmann::json> desktop_bootstrap(const App& app);

}  // namespace kelvaro
