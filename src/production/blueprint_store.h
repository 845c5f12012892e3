// The account's Blueprint store: the LocalBlueprint records of <account storage root>/blueprints.json,
// newest first, read whole and rewritten whole on every change. Reading never fails: no account,
// a missing file or one that does not read as a list of valid records gives the empty list.
//
// Every load-modify-write holds the store's process-wide lock, so changes made at the same time
// lose nothing; plain reads take no lock, since the file is only replaced by a rename. A file
// that exists but does not read is set aside before a write replaces it. Thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "command/app.h"
#include "records/local_blueprint.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kBlueprintStoreFileName = "blueprints.json";
inline constexpr const char* kBlueprintNotFoundText = "Blueprint not found.";

std::vector<LocalBlueprint> load_local_blueprints(const App& app);

// Replaces the first record with the same blueprint_id in its place, else inserts at the front.
Result<void> save_local_blueprint(const App& app, const LocalBlueprint& blueprint);

// Removes every record with that id; "Blueprint not found." (and nothing written) when none.
Result<void> delete_local_blueprint(const App& app, std::string_view blueprint_id);

// The load-modify-write of the Blueprint store file at `file`, under the store's lock. `change`
// gets the records read (empty when the file is missing or unreadable) and whether the file was
// there but unreadable; it answers true to have the list written back (an unreadable file is
// set aside first), false to leave the file as it is. Errors: `change`'s, or the system's text.
using BlueprintChange = std::function<Result<bool>(std::vector<LocalBlueprint>& blueprints, bool unreadable)>;
Result<void> modify_blueprint_file(const std::filesystem::path& file, const BlueprintChange& change);

}  // namespace kelvaro
