#pragma once
// The latency timer of a USB serial converter (FTDI and kin): the converter holds received bytes
// up to this many milliseconds before it passes them on, 16 by default, which would cost every
// exchange that much. The sysfs root is a parameter so the setting can be checked on a fake tree.
// On Windows the converter's own driver keeps the timer (in its port settings, out of reach of
// the COM port API): it is left as it is and taken to hold its factory setting.

#include <chrono>
#include <optional>
#include <string>

namespace drivers {

// What a converter whose timer cannot be read is taken to hold: its factory setting.
inline constexpr std::chrono::milliseconds kDefaultUsbLatency{16};

// Sets <sys>/bus/usb-serial/devices/<tty>/latency_timer to 1 ms, where <tty> is the node the
// device path leads to (through a by-id or other link), and gives the timer then in effect, read
// back: 1 ms when it could be set, else what it holds (16 ms when that cannot be read either).
// Nothing when the device has no such timer (a UART, a pseudo-terminal, a cdc-acm modem), which
// leaves the line working as it is. Nothing is ever created.
std::optional<std::chrono::milliseconds> LowerUsbSerialLatency(const std::string& devicePath,
                                                               const std::string& sysRoot);

} // namespace drivers
