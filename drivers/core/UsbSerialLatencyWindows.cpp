/*
 * Touches no device: a non-empty path gets the default of 16 ms, an empty one gets nothing.
 */
#include "drivers/core/UsbSerialLatency.h"

namespace drivers {

std::optional<std::chrono::milliseconds> LowerUsbSerialLatency(const std::string& devicePath,
                                                               const std::string&) {
    if (devicePath.empty()) {
        return std::nullopt;
    }
    return kDefaultUsbLatency;
}

} // namespace drivers
