/*
 * Formats a moment as ISO 8601 text, taking the calendar fields and the UTC offset from
 * LocalTimeAt.
 */
#include "platform/IsoTime.h"

#include "platform/LocalTime.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

std::string IsoTime(int64_t timeMs) {
    // Floor division, so times before 1970 keep a millisecond part of 0-999.
    int64_t seconds = timeMs / 1000;
    int millis = static_cast<int>(timeMs % 1000);
    // Division truncates towards zero: -1 ms first gives 0 s and -1 ms, corrected here to -1 s and
    // 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const LocalTime time = LocalTimeAt(seconds);
    const std::tm& local = time.fields;
    const long offsetMinutes = time.offsetSeconds / 60;
    char buffer[64];
    // The sign is printed apart from the hours, so an offset of -30 minutes still shows as
    // "-00:30".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, millis, offsetMinutes < 0 ? '-' : '+',
                  std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return buffer;
}

} // namespace platform
