// Sign-in by e-mailed code and the session's life: the token goes to the secret store, the
// address and installation id to desktop-state.json. None of these sets the account scope;
// the desktop bootstrap does. Each blocks on the service: never on the GTK main thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// Asks the service to mail a sign-in code; answers the service's reply.
Result<nlohmann::json> send_login_code(const App& app, const std::string& email);

// Trades the code for a desktop token, kept with the address and this installation's id;
// answers the service's reply.
Result<nlohmann::json> verify_login_code(const App& app, const std::string& email, const std::string& code);

// {"authenticated": false}, or {"authenticated": true, "email", "session"} when the service
// confirms the stored token. A session it cannot confirm is signed out here.
nlohmann::json restore_session(const App& app);

// Ends the session at the service (if it can be reached) and here.
void logout(const App& app);

}  // namespace kelvaro
