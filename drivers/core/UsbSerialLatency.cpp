#include "drivers/core/UsbSerialLatency.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace drivers {

namespace fs = std::filesystem;

bool LowerUsbSerialLatency(const std::string& devicePath, const std::string& sysRoot) {
    std::error_code error;
    const fs::path node = fs::canonical(devicePath, error);
    if (error) {
        return false;
    }
    const fs::path timer =
        fs::path(sysRoot) / "bus" / "usb-serial" / "devices" / node.filename() / "latency_timer";
    // Never created: a device without the file has no timer to set.
    platform::FileDescriptor file(::open(timer.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    return file.Valid() && ::write(file.Get(), "1", 1) == 1;
}

} // namespace drivers
