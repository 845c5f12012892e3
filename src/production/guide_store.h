// The account's Production Guide store: the LocalProductionGuide records of
// <account storage root>/production-guides.json, newest first, read whole and rewritten whole on
// every change. Reading never fails: no account, a missing file or one that does not read as a
// list of valid records gives the empty list.
//
// Every load-modify-write (save, rename, delete, and the merge of the service's guides) holds the
// store's process-wide lock; the lock is never held across a service call: the merge fetches
// first, then re-reads, merges and writes under the lock, so a save made while it waited is kept.
// A file that exists but does not read is set aside before a write replaces it. Thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "command/app.h"
#include "records/local_production_guide.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kGuideStoreFileName = "production-guides.json";
inline constexpr const char* kGuideNotFoundText = "Production Guide not found.";
inline constexpr std::size_t kGuideStoreLimit = 500;

std::vector<LocalProductionGuide> load_local_production_guides(const App& app);

// Writes the whole list (no count limit). Fails with the storage root's text or the system's
// error text.
Result<void> write_local_production_guides(const App& app, const std::vector<LocalProductionGuide>& guides);

// Replaces the first record with the same id in place, else inserts at the front; then keeps the
// first 500 records.
Result<void> save_local_production_guide(const App& app, const LocalProductionGuide& guide);

// Removes every record with that id; "Production Guide not found." when none.
Result<void> delete_local_production_guide(const App& app, std::string_view production_guide_id);

// Trims the name (Unicode white space) and sets it on the first record with that id; answers the
// trimmed name. "Production Guide name cannot be empty.", "Production Guide name is too long."
// (over 120 characters) before the store is read; "Production Guide not found.".
Result<std::string> rename_local_production_guide(const App& app, std::string_view production_guide_id,
                                                  std::string_view name);

// The local list; with `sync`, first the service's guides that this computer lacks are
// appended and the list is written back. Token and service failures are not reported; only a
// failed write is. Blocking (a service call): run it from a task.
Result<std::vector<LocalProductionGuide>> list_local_production_guides(const App& app, bool sync);

}  // namespace kelvaro
