#include "platform/LocalTime.h"

namespace platform {

LocalTime LocalTimeAt(std::int64_t secondsSinceEpoch) {
    const auto t = static_cast<__time64_t>(secondsSinceEpoch);
    LocalTime local;
    std::tm utc{};
    if (_localtime64_s(&local.fields, &t) != 0 || _gmtime64_s(&utc, &t) != 0) {
        return local;
    }
    // The offset is the local calendar time read back as if it were UTC, less the moment itself.
    std::tm asUtc = local.fields;
    asUtc.tm_isdst = 0;
    const __time64_t localAsUtc = _mkgmtime64(&asUtc);
    local.offsetSeconds = localAsUtc == -1 ? 0 : static_cast<long>(localAsUtc - t);
    return local;
}

} // namespace platform
