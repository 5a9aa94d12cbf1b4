// LKS1418.DLL: the USB converter KS-1418, found on Linux by its stable name under
// /dev/serial/by-id, else the first /dev/ttyUSB* or /dev/ttyACM*; on Windows the COM port of
// lowest number on a USB bus. The environment variable RT417_LKS1418_DEVICE names
// another device. A converter with a latency timer has it lowered to 1 ms where it may, and the
// waits for an answer count with what it holds. Every Init looks the converter up afresh, so one
// plugged in again (perhaps under another number) is found without restarting the tool.

#include "drivers/core/DriverCodes.h"
#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialLineDevices.h"
#include "drivers/core/SerialTransport.h"
#include "drivers/core/UsbSerialLatency.h"

extern "C" RT417_EXPORT uint32_t RT417_CALL LKS1418_Init(uint32_t* handle) {
    return drivers::GuardedInit(handle, [](std::unique_ptr<drivers::Transport>& transport) {
        const auto device =
            drivers::DeviceOrOverride("RT417_LKS1418_DEVICE", drivers::SystemUsbConverter());
        if (device.code != drivers::kOk) {
            return device.code;
        }
        // The converter's latency timer, as low as it would go, is part of every wait.
        const auto latency = drivers::LowerUsbSerialLatency(device.path, "/sys");
        return drivers::OpenSerialDevice(device, transport,
                                         latency.value_or(std::chrono::milliseconds::zero()));
    });
}
static_assert(std::is_same_v<decltype(&LKS1418_Init), rt417_init_plain_fn>);

RT417_DRIVER_COMMON_ENTRIES(LKS1418);
