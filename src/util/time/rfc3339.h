// RFC 3339 text of UTC instants. Thread-safe, no state.
#pragma once

#include <chrono>
#include <string>

namespace kelvaro::time {

using Instant = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// The form the native side stores: "2026-03-01T09:15:02+00:00", with a fraction of a second
// only when it is not zero, in 3, 6 or 9 digits (the fewest that hold it exactly), and the
// offset always "+00:00", never "Z".
std::string rfc3339_utc(Instant instant);
std::string now_rfc3339_utc();

// The page's form (JavaScript's toISOString): "2026-03-01T09:15:02.120Z", always 3 fraction
// digits, the rest truncated.
std::string rfc3339_utc_millis_z(Instant instant);

}  // namespace kelvaro::time
