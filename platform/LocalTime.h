#pragma once
// The machine's local time for a moment, with its offset from UTC.

#include <cstdint>
#include <ctime>

namespace platform {

struct LocalTime {
    std::tm fields{};       // the calendar fields in the machine's time zone
    long offsetSeconds = 0; // east of UTC positive, summer time included
};

// The local time at secondsSinceEpoch (UTC seconds since 1970).
LocalTime LocalTimeAt(std::int64_t secondsSinceEpoch);

} // namespace platform
