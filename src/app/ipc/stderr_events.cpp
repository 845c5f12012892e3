/*
 * Each event is built as one complete line before the lock is taken. The line is then written and
 * flushed under the lock, so lines from several threads never interleave on standard error.
 */
#include "app/ipc/stderr_events.h"

#include <cstdio>
#include <string>

namespace kelvaro {

void StderrEventSink::emit(std::string_view name, std::string payload_json) {
    // The payload is inserted as given, so one line per event holds only if payload_json has no
    // newline.
    std::string line = "event " + std::string(name) + " " + payload_json + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace kelvaro
