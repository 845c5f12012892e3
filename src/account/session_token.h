// The sign-in token in the desktop's secret store: one entry (service "Kelvaro", user
// "desktop-session") for the whole device. The token is never written anywhere else, never
// logged, and nothing of it is kept in memory between commands: each operation asks the store.
// Thread-safe; the store serialises the operations (a reader sees the old token, the new or none).
#pragma once

#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kSessionService = "Kelvaro";
inline constexpr const char* kSessionUser = "desktop-session";
inline constexpr const char* kNoSessionText = "No desktop session is stored. Sign in again.";

// The stored token. Fails with the store's own text when the store cannot be reached, and with
// "No desktop session is stored. Sign in again." when it holds no readable token.
Result<std::string> require_session_token(const App& app);

// Replaces the stored token. A token longer than the store accepts (1,280 UTF-16 code units,
// the limit every platform store of the program shares) is refused before anything is written.
Result<void> store_session_token(const App& app, const std::string& token);

// Deletes the stored token; every failure, including there being none, is ignored.
void clear_session_token(const App& app);

}  // namespace kelvaro
