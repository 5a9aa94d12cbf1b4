/*
 * Answers each device lookup by passing the system's real /dev, and /sys where needed, to searches
 * that take their roots as parameters.
 */
#include "drivers/core/SerialLineDevices.h"

namespace drivers {

DeviceChoice SystemComPort(uint32_t comPort) {
    return ComPortDevice(comPort, "/dev");
}

DeviceChoice SystemIsaCard(uint32_t baseAddress) {
    return IsaCardDevice(baseAddress, "/dev", "/sys");
}

DeviceChoice SystemPciCard() {
    return PciCardDevice("/dev", "/sys");
}

DeviceChoice SystemUsbConverter() {
    return UsbConverterDevice("/dev");
}

} // namespace drivers
