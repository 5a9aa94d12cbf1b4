#pragma once
// The one time format of every program's output (rt417ctl, the trend's CSV files, the bridge's
// payloads): ISO 8601 in the machine's time zone, milliseconds and the offset from UTC.

#include <cstdint>
#include <string>

namespace platform {

// "2026-03-14T09:26:53.589+01:00" for milliseconds since the epoch.
std::string IsoTime(int64_t timeMs);

} // namespace platform
