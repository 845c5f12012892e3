// The guard of the moment a new project reaches CapCut's projects folder: CapCut must be closed
// (judged from process names, see platform/process/process_names.h), the destination must be
// free, and the finished staging folder arrives by one rename that never replaces anything.
// Blocking; thread-safe (no state).
#pragma once

#include <filesystem>
#include <string>

#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kCloseCapCutText = "Close CapCut completely, then click Send to CapCut again.";
inline constexpr const char* kDestinationCollisionText = "Destination collision. Nothing was changed.";

// Fails with kCloseCapCutText while a process name holds "capcut" (any case), or with
// "Could not check whether CapCut is closed: " + the system's message when /proc cannot be read.
Result<void> ensure_capcut_closed();

// Checks CapCut again, then renames `staging_project` onto `destination` without replacing
// anything. When the two lie on different file systems, the project is copied into a hidden
// sibling inside the projects folder first and that is renamed (CapCut checked once more before).
// Answers {"path": the destination's text, "project_name": project_name} as compact JSON.
Result<std::string> move_project_into_capcut(const std::filesystem::path& staging_project,
                                             const std::filesystem::path& destination,
                                             const std::string& project_name);

}  // namespace kelvaro::capcut
