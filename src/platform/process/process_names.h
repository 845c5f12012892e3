// Whether a program is running, judged from the process names in /proc: each process's `comm`
// (the kernel's short name, which Wine sets to the Windows program's file name) and the base
// name of its `exe` link. Command lines are never read: any program can put any text into its
// arguments, and our own tool runs carry the user's file paths there. Thread-safe, no state.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kelvaro::platform {

// True when a process name, with ASCII letters lower-cased, contains `needle` (lower case).
// Processes that end or cannot be read during the scan are skipped; fails with the system's
// message only when /proc itself cannot be listed.
Result<bool> any_process_name_contains(std::string_view needle);

}  // namespace kelvaro::platform
