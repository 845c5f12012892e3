// The system's message for a failed file, folder or process operation: the C library's text
// for the error number followed by " (os error N)", the form every command reports unchanged
// or behind its own sentence. Thread-safe (uses the reentrant strerror).
#pragma once

#include <string>
#include <system_error>

namespace kelvaro {

std::string os_error_text(int errnum);

// For std::filesystem failures: their error codes carry the errno value.
std::string os_error_text(const std::error_code& code);

}  // namespace kelvaro
