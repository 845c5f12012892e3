#include "util/time/rfc3339.h"

#include <fmt/format.h>

namespace kelvaro::time {

namespace {

using namespace std::chrono;

// Date and time to the second (RFC 3339 section 5.6 "date-time" without its offset), and the
// nanoseconds left over. Works for instants before 1970 too: floor keeps the remainder >= 0.
std::string date_time_seconds(Instant instant, std::int64_t& nanos) {
    auto day_start = floor<days>(instant);
    year_month_day date{day_start};
    auto in_day = instant - day_start;
    auto secs = duration_cast<seconds>(in_day);
    nanos = (in_day - secs).count();
    hh_mm_ss clock{secs};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), clock.hours().count(),
                       clock.minutes().count(), clock.seconds().count());
}

}  // namespace

std::string rfc3339_utc(Instant instant) {
    std::int64_t nanos = 0;
    std::string text = date_time_seconds(instant, nanos);
    // RFC 3339 "time-secfrac": written only when there is one, in the fewest of 3, 6 or 9 digits.
    if (nanos != 0) {
        if (nanos % 1'000'000 == 0)
            text += fmt::format(".{:03}", nanos / 1'000'000);
        else if (nanos % 1'000 == 0)
            text += fmt::format(".{:06}", nanos / 1'000);
        else
            text += fmt::format(".{:09}", nanos);
    }
    return text + "+00:00";
}

std::string now_rfc3339_utc() { return rfc3339_utc(time_point_cast<nanoseconds>(system_clock::now())); }

std::string rfc3339_utc_millis_z(Instant instant) {
    std::int64_t nanos = 0;
    std::string text = date_time_seconds(instant, nanos);
    return text + fmt::format(".{:03}Z", nanos / 1'000'000);
}

}  // namespace kelvaro::time
