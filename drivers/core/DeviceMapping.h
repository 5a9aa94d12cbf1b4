#pragma once
// Which device node serves each serial link kind on Linux. The /dev and sysfs roots are
// parameters so that the mapping can be checked on a fake tree.

#include <cstdint>
#include <string>

namespace drivers {

// A device path, or the driver code of why there is none.
struct DeviceChoice {
    uint32_t code = 0;
    std::string path;
};

// COM n is <dev>/ttyS(n-1); COM 0 does not exist.
DeviceChoice ComPortDevice(uint32_t comPort, const std::string& devRoot);

// The <dev>/ttyS* whose I/O port (<sys>/class/tty/ttyS*/port) equals the ISA base address.
DeviceChoice IsaCardDevice(uint32_t baseAddress, const std::string& devRoot,
                           const std::string& sysRoot);

// The <dev>/ttyS* of lowest number whose device sits on the PCI bus.
DeviceChoice PciCardDevice(const std::string& devRoot, const std::string& sysRoot);

// The first USB serial converter. Its stable name comes first, so that a converter plugged in
// again under another number is still found: the first entry of <dev>/serial/by-id, in sorted
// order, that links to a ttyUSB* or ttyACM* present now. Without one, <dev>/ttyUSB* of lowest
// number, else <dev>/ttyACM*. Looked up afresh on every call: nothing is kept between links.
DeviceChoice UsbConverterDevice(const std::string& devRoot);

// The device path an environment variable names, or the mapped device when it is unset or
// empty. Read when a link is opened, so a user or a test can name a pseudo-terminal or a udev
// name instead.
DeviceChoice DeviceOrOverride(const std::string& variable, const DeviceChoice& mapped);

} // namespace drivers
