// LSER418.DLL: a standard COM port. COM n is /dev/ttyS(n-1) on Linux, \\.\COMn on Windows; the
// environment variable RT417_LSER418_COM<n> (for instance RT417_LSER418_COM1) names another
// device for COM n.

#include "drivers/core/DriverCodes.h"
#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialLineDevices.h"
#include "drivers/core/SerialTransport.h"

extern "C" RT417_EXPORT uint32_t RT417_CALL LSER418_Init(uint32_t* handle, uint32_t comPort) {
    return drivers::GuardedInit(handle, [comPort](std::unique_ptr<drivers::Transport>& transport) {
        if (comPort == 0) {
            return uint32_t{drivers::kComPortZero};
        }
        const auto device = drivers::DeviceOrOverride("RT417_LSER418_COM" + std::to_string(comPort),
                                                      drivers::SystemComPort(comPort));
        return drivers::OpenSerialDevice(device, transport);
    });
}
static_assert(std::is_same_v<decltype(&LSER418_Init), rt417_init_param_fn>);

RT417_DRIVER_COMMON_ENTRIES(LSER418);
