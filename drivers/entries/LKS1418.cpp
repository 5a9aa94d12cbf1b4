// LKS1418.DLL: the USB converter KS-1418, the first /dev/ttyUSB* or else /dev/ttyACM*. The
// environment variable RT417_LKS1418_DEVICE names another device (a udev name, for instance).

#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialTransport.h"

extern "C" RT417_EXPORT uint32_t RT417_CALL LKS1418_Init(uint32_t* handle) {
    return drivers::InitLink(handle, [](std::unique_ptr<drivers::Transport>& transport) {
        const auto device =
            drivers::DeviceOrOverride("RT417_LKS1418_DEVICE", drivers::UsbConverterDevice("/dev"));
        return drivers::OpenSerialDevice(device, transport);
    });
}
static_assert(std::is_same_v<decltype(&LKS1418_Init), rt417_init_plain_fn>);

RT417_DRIVER_COMMON_ENTRIES(LKS1418);
