// LKD1418.DLL: the PCI card KD-1418, the first serial port on the PCI bus. The environment
// variable RT417_LKD1418_DEVICE names another device.

#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialLineDevices.h"
#include "drivers/core/SerialTransport.h"

extern "C" RT417_EXPORT uint32_t RT417_CALL LKD1418_Init(uint32_t* handle) {
    return drivers::GuardedInit(handle, [](std::unique_ptr<drivers::Transport>& transport) {
        const auto device =
            drivers::DeviceOrOverride("RT417_LKD1418_DEVICE", drivers::SystemPciCard());
        return drivers::OpenSerialDevice(device, transport);
    });
}
static_assert(std::is_same_v<decltype(&LKD1418_Init), rt417_init_plain_fn>);

RT417_DRIVER_COMMON_ENTRIES(LKD1418);
