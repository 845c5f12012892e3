// capcut-local: the account's folder of the CapCut workflow (preparation jobs, the reuse cache,
// media assets with their word transcripts), and the path of a job's record. Nothing is cached:
// every call asks the account storage root again. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kInvalidJobIdText = "Invalid local job id";

// <account storage root>/capcut-local, created with its parents when missing. Fails with the
// storage root's text or the system's error text.
Result<std::filesystem::path> capcut_local_dir(const App& app);

// A job id in the one form that names its folder: the lower-case hyphenated UUID, read from any
// of the four UUID text forms (digits of either case); none for anything else. Every id from the
// page, a cache entry or a record reaches a path only through this.
std::optional<std::string> job_folder_name(std::string_view id);

// <capcut-local>/jobs/<id>/job.json. The id is checked first, so "Invalid local job id" comes
// even when nobody is signed in. Creates capcut-local, not the job folder.
Result<std::filesystem::path> local_job_file(const App& app, std::string_view id);

}  // namespace kelvaro::capcut
