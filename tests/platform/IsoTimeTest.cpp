// The one time format of the programs' output.

#include "platform/IsoTime.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using testsupport::TimeZone;

constexpr int64_t kPiDayMs = 1773476813589; // 2026-03-14 08:26:53.589 UTC

// POSIX zone strings count westward offsets as positive, so "CET-1" is +01:00 and "3:30" is
// -03:30.
TEST(IsoTime, MillisecondsAndTheOffsetOfTheMachinesZone) {
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "2026-03-14T08:26:53.589+00:00"},
        {"CET-1", "2026-03-14T09:26:53.589+01:00"},
        {"<-0330>3:30", "2026-03-14T04:56:53.589-03:30"},
    };
    for (const auto& [tz, text] : cases) {
        TimeZone zone(tz);
        EXPECT_EQ(platform::IsoTime(kPiDayMs), text) << tz;
    }
    TimeZone utc("UTC0");
    // Times before 1970 have to round down to the second: cutting -1 ms toward zero would leave
    // second 0 with negative milliseconds.
    EXPECT_EQ(platform::IsoTime(-1), "1969-12-31T23:59:59.999+00:00");
}

} // namespace
