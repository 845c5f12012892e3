// The one-time move of older data into an account's storage root. Before account folders
// existed, the videos, evidence and Blueprint folders and the store files lay directly in the
// application data folder; the first account that bootstraps on a computer receives them, and
// the file paths stored in its library and Blueprints are rewritten to point at the new place.
// The marker legacy-local-data-migrated.json in the application data folder records that the
// move was done; with it present nothing is moved again, whichever account signs in.
//
// Safety rules: a rename never replaces an existing target; a path is rewritten only where the
// old prefix ends at a "/" or at the end of the text, and never a second time; a store that does
// not read is left untouched rather than rewritten empty; the library rewrite holds the library
// lock and the Blueprint rewrite the Blueprint store's lock.
// Blocking file work: run it from a task. Thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kLegacyMarkerFileName = "legacy-local-data-migrated.json";

// The prefix rule for one text: the new text when it lies under `old_prefix` (followed by "/"
// or the end) and was not rewritten before; otherwise none.
std::optional<std::string> rewrite_path_text(std::string_view text, std::string_view old_prefix,
                                             std::string_view new_prefix);

// Applies the prefix rule to every string inside `value` (array elements and member values;
// member names stay).
void rewrite_path_prefix(nlohmann::json& value, std::string_view old_prefix, std::string_view new_prefix);

// Whether the marker exists (any entry of that name whose metadata can be read).
bool legacy_move_done(const std::filesystem::path& app_data_dir);

// Moves the older layout from `app_data_dir` into `storage_root`, rewrites the stored paths and
// writes the marker. Fails with "Could not migrate local {name} data: {error}" (a folder),
// "Could not migrate {name}: {error}" (a file), the library writer's text or the system's text;
// a failed run writes no marker, so the next bootstrap tries again.
Result<void> move_legacy_data(const std::filesystem::path& app_data_dir, const std::filesystem::path& storage_root,
                              std::string_view scope);

}  // namespace kelvaro
