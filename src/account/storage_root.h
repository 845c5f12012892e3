// The account a command works for: the account scope, the folder of an account
// (accounts/<scope> in the application data folder) and the signed-in account's folder
// (require_session_token comes with it, from session_token.h).
// No scope is held in memory: every call reads desktop-state.json again, so a bootstrap, a
// sign-out or a failed restore takes effect for the very next command.
// Thread-safe: only reads the state file and creates folders that may already exist.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "account/session_token.h"
#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kStorageNotInitializedText = "Local account storage is not initialized. Sign in again.";

// 64 lower-case hexadecimal digits: the SHA-256 of the identity text's UTF-8 bytes
// ("id:42", "email:someone@example.com").
std::string account_scope(std::string_view identity);

// accounts/<scope> in the application data folder. Creates nothing and does not check the
// scope; fails only with the path resolver's message.
Result<std::filesystem::path> account_storage_dir(const App& app, std::string_view scope);

// The signed-in account's folder, created with its parents; the joined path, not canonical.
// Fails with "Local account storage is not initialized. Sign in again." when desktop-state.json
// names no scope, with the path resolver's message, or with the system's error text when the
// folder cannot be made.
Result<std::filesystem::path> account_storage_root(const App& app);

}  // namespace kelvaro
