// The account's comparison history: <account storage root>/comparison-history.json, a JSON array
// of ComparisonRecord, newest first, at most 100. Reading never fails (no account, a missing or
// unreadable file: the empty list). A save writes comparison-history.json.tmp, flushes it and
// renames it over the store, so the store is never seen half written; a store that is there but
// does not read is set aside first. The commands run on the main thread; no lock.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "records/comparison_record.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kComparisonHistoryFileName = "comparison-history.json";
inline constexpr std::size_t kComparisonHistoryLimit = 100;

std::vector<ComparisonRecord> load_comparison_history(const App& app);

// Adds a new record (fresh id, the current time) at the front and answers it.
// "A comparison must contain 2 or 3 videos." before anything is read; then the storage root's
// text, "Could not write comparison history temp file: ", "Could not replace comparison
// history: " (an unreadable store could not be set aside) or "Could not finalize comparison
// history: ", each followed by the system's error text.
Result<ComparisonRecord> save_comparison_history(const App& app, std::vector<std::string> video_ids,
                                                 std::vector<std::string> video_names, nlohmann::json result);

}  // namespace kelvaro
