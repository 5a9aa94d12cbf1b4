/*
 * Finds the sysfs latency timer of the tty behind a device path, tries to write 1 to it and
 * reports what the file then holds. A missing timer file gives nothing, a readable timer its own
 * value, and one that exists but cannot be read the default.
 */
#include "drivers/core/UsbSerialLatency.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace drivers {

namespace fs = std::filesystem;

namespace {

constexpr long kLongestTimerMs = 255; // the converters' register holds one byte

// Only the leading digits count, so "16" and a newline give 16; an empty file or one without a
// leading digit gives nothing.
std::optional<std::chrono::milliseconds> ReadTimer(const fs::path& timer) {
    platform::FileDescriptor file(::open(timer.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        return std::nullopt;
    }
    char text[16] = {};
    const ssize_t n = ::read(file.Get(), text, sizeof text - 1);
    if (n <= 0) {
        return std::nullopt;
    }
    long value = 0;
    ssize_t i = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value never passes 255 * 10 + 9 = 2559 and cannot overflow.
        if (value > kLongestTimerMs) {
            return std::nullopt;
        }
    }
    if (i == 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(value);
}

} // namespace

std::optional<std::chrono::milliseconds> LowerUsbSerialLatency(const std::string& devicePath,
                                                               const std::string& sysRoot) {
    std::error_code error;
    // Links are resolved first because sysfs lists the tty by its own name, such as ttyUSB0.
    const fs::path node = fs::canonical(devicePath, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path timer =
        fs::path(sysRoot) / "bus" / "usb-serial" / "devices" / node.filename() / "latency_timer";
    if (!fs::exists(timer, error)) {
        return std::nullopt;
    }
    {
        // Setting it needs more rights than the line itself: often it stays as it is.
        platform::FileDescriptor file(::open(timer.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
        if (file.Valid()) {
            // Whether it took, the timer read back below tells.
            [[maybe_unused]] const ssize_t written = ::write(file.Get(), "1", 1);
        }
    }
    return ReadTimer(timer).value_or(kDefaultUsbLatency);
}

} // namespace drivers
