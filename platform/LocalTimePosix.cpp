/*
 * Converts with the reentrant localtime_r, which also sets tm_gmtoff, the offset in seconds east
 * of UTC.
 */
#include "platform/LocalTime.h"

namespace platform {

LocalTime LocalTimeAt(std::int64_t secondsSinceEpoch) {
    const auto t = static_cast<std::time_t>(secondsSinceEpoch);
    LocalTime local;
    localtime_r(&t, &local.fields);
    local.offsetSeconds = local.fields.tm_gmtoff;
    return local;
}

} // namespace platform
