// LKD418.DLL: the ISA card KD-418, the serial port whose I/O base address (sysfs "port" on Linux,
// the port's I/O range on Windows) is the one given to Init. The environment variable
// RT417_LKD418_DEVICE names another device.

#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialLineDevices.h"
#include "drivers/core/SerialTransport.h"

extern "C" RT417_EXPORT uint32_t RT417_CALL LKD418_Init(uint32_t* handle, uint32_t baseAddress) {
    return drivers::GuardedInit(handle,
                                [baseAddress](std::unique_ptr<drivers::Transport>& transport) {
                                    const auto device = drivers::DeviceOrOverride(
                                        "RT417_LKD418_DEVICE", drivers::SystemIsaCard(baseAddress));
                                    return drivers::OpenSerialDevice(device, transport);
                                });
}
static_assert(std::is_same_v<decltype(&LKD418_Init), rt417_init_param_fn>);

RT417_DRIVER_COMMON_ENTRIES(LKD418);
