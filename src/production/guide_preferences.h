// The user's Production Guide preferences per destination: one JSON object in
// <account storage root>/production-guide-preferences.json, keyed by destination key (the
// destination trimmed of Unicode white space and lower-cased by the full Unicode mapping), each
// value any JSON value as the page sent it. Written pretty, keys in ascending byte order, through
// a flushed temporary file; a file that is there but is not a JSON object is set aside before a
// save replaces it. Reading never fails. Thread-safe (the commands run on the main thread).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kGuidePreferencesFileName = "production-guide-preferences.json";

std::string destination_key(std::string_view destination);

// The whole map; an empty object without an account or a readable object.
nlohmann::json load_production_guide_preference_map(const App& app);

// The value stored for the destination, or null.
nlohmann::json load_production_guide_preferences(const App& app, std::string_view destination);

// Stores the value (null included) under the destination key and answers the key.
// "Production Guide destination is required." for an empty key; else the storage root's text or
// the system's error text.
Result<std::string> save_production_guide_preferences(const App& app, std::string_view destination,
                                                      const nlohmann::json& preferences);

}  // namespace kelvaro
