#pragma once
// The latency timer of a USB serial converter (FTDI and kin): the converter holds received bytes
// up to this many milliseconds before it passes them on, 16 by default, which would cost every
// exchange that much. The sysfs root is a parameter so the setting can be checked on a fake tree.

#include <string>

namespace drivers {

// Sets <sys>/bus/usb-serial/devices/<tty>/latency_timer to 1 ms, where <tty> is the node the
// device path leads to (through a by-id or other link). True when it was written; false when the
// device has no such timer or it cannot be written, which leaves the line working as it is.
bool LowerUsbSerialLatency(const std::string& devicePath, const std::string& sysRoot);

} // namespace drivers
