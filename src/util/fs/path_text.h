// A path that arrives as text (from the page, a record or a caller) checked before any file call.
// The system's calls read a path only up to its first NUL, so a text holding one would reach
// another file than the one it names (a write to "a\0b" lands in "a", answered as "a\0b").
// Pure, thread-safe.
#pragma once

#include <string_view>

#include "util/result.h"

namespace kelvaro::fs {

// Fails as a system call given the whole text would, with the system's text for an invalid
// argument ("Invalid argument (os error 22)"), when `path` holds a NUL.
Result<void> check_path_text(std::string_view path);

}  // namespace kelvaro::fs
