#pragma once
// Which device serves each serial link kind on this system. Linux: nodes under /dev found
// through sysfs (DeviceMapping.h). Windows: COM ports (\\.\COMn) from the system's list of
// ports, with their I/O ranges and the bus each sits on.

#include "drivers/core/DeviceMapping.h"

#include <cstdint>

namespace drivers {

// COM n; COM 0 does not exist.
DeviceChoice SystemComPort(uint32_t comPort);

// The serial port whose I/O base address is baseAddress.
DeviceChoice SystemIsaCard(uint32_t baseAddress);

// The serial port of lowest number on the PCI bus.
DeviceChoice SystemPciCard();

// The first USB serial converter.
DeviceChoice SystemUsbConverter();

} // namespace drivers
