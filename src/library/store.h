// The account's video library: the LocalVideo records of <account storage root>/library.json,
// in library order (never sorted). Nothing is cached: every operation reads the file and every
// change rewrites it whole (library_file.h).
//
// Readers (load_library, find_local_video) take no lock. Every read-modify-write holds
// library_lock (library_lock.h) from before the read until the write has returned, through
// modify_library (library_file.h), which the deletion, the digest backfill and the move of older
// data use too. A store file that exists but does not read is set aside before it is replaced.
// Thread-safe; callable from the main thread and from tasks at once.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "command/app.h"
#include "library/library_file.h"
#include "library/library_lock.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kLibraryFileName = "library.json";
inline constexpr const char* kVideoNotFoundText = "Video not found";

// Every record, in file order; the empty list without an account or a readable library.
std::vector<LocalVideo> load_library(const App& app);

// A copy of the first record with that video_id (exact bytes), or "Video not found".
Result<LocalVideo> find_local_video(const App& app, std::string_view video_id);

// Replaces the first record with the same video_id at its place, or appends the record.
Result<void> upsert_local_video(const App& app, const LocalVideo& video);

// Appends the record without looking for its id (the id was just made).
Result<void> append_local_video(const App& app, const LocalVideo& video,
                                const fs::FileCalls& calls = fs::FileCalls::system());

}  // namespace kelvaro
