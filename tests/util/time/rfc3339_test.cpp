// RFC 3339 text of UTC instants: the stored form ("+00:00", fraction only when there is one, in
// 3, 6 or 9 digits) and the page's "Z" form.
#include <gtest/gtest.h>

#include <regex>

#include "util/time/rfc3339.h"

namespace kelvaro::time {
namespace {

using namespace std::chrono;

// Adds the nanos to the whole seconds, so a negative second with positive nanos lands in between:
// at(-1, 500'000'000) is half a second before the epoch, and 4102444799 seconds times 10^9 still
// fits in int64.
Instant at(std::int64_t seconds, std::int64_t nanos) { return Instant(nanoseconds(seconds * 1'000'000'000 + nanos)); }

// The stored form takes 3 digits when the nanos are whole milliseconds, 6 when they are whole
// microseconds, and 9 otherwise: 120'000'000 keeps its trailing zero as .120, and 100'000 becomes
// .000100. The page form always has 3 digits, cut rather than rounded, so 999'999'999 gives .999.
TEST(Rfc3339, writes_the_fewest_fraction_digits_that_hold_it) {
    // 2026-03-01T09:15:02 UTC
    const std::int64_t t = 1772356502;
    struct {
        std::int64_t nanos;
        const char* stored;
        const char* page;
    } cases[] = {
        {0, "2026-03-01T09:15:02+00:00", "2026-03-01T09:15:02.000Z"},
        {120'000'000, "2026-03-01T09:15:02.120+00:00", "2026-03-01T09:15:02.120Z"},
        {1'000'000, "2026-03-01T09:15:02.001+00:00", "2026-03-01T09:15:02.001Z"},
        {123'456'000, "2026-03-01T09:15:02.123456+00:00", "2026-03-01T09:15:02.123Z"},
        {100'000, "2026-03-01T09:15:02.000100+00:00", "2026-03-01T09:15:02.000Z"},
        {123'456'789, "2026-03-01T09:15:02.123456789+00:00", "2026-03-01T09:15:02.123Z"},
        {1, "2026-03-01T09:15:02.000000001+00:00", "2026-03-01T09:15:02.000Z"},
        {999'999'999, "2026-03-01T09:15:02.999999999+00:00", "2026-03-01T09:15:02.999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rfc3339_utc(at(t, c.nanos)), c.stored) << "nanos " << c.nanos;
        EXPECT_EQ(rfc3339_utc_millis_z(at(t, c.nanos)), c.page) << "nanos " << c.nanos;
    }
}

TEST(Rfc3339, handles_dates_far_from_the_epoch) {
    EXPECT_EQ(rfc3339_utc(at(0, 0)), "1970-01-01T00:00:00+00:00");
    EXPECT_EQ(rfc3339_utc(at(951782400, 0)), "2000-02-29T00:00:00+00:00");
    // Negative instants count back from the epoch: -1 s plus 0.5 s is 23:59:59.500 on the day
    // before.
    EXPECT_EQ(rfc3339_utc(at(-1, 500'000'000)), "1969-12-31T23:59:59.500+00:00");
    EXPECT_EQ(rfc3339_utc(at(4102444799, 0)), "2099-12-31T23:59:59+00:00");
}

TEST(Rfc3339, now_has_the_stored_shape) {
    // Checks only the layout, since the current time cannot be known in advance.
    const std::regex shape(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00$)");
    auto now = now_rfc3339_utc();
    EXPECT_TRUE(std::regex_match(now, shape)) << now;
}

}  // namespace
}  // namespace kelvaro::time
