// LKN1418.DLL: the LAN converter KN-1418 over UDP, one frame per datagram.

#include "drivers/core/DriverEntries.h"
#include "drivers/core/UdpInitCells.h"

// The cells are checked before a socket is opened, so a bad address, port or time-out returns its
// own code with transport untouched. The lambda captures only the pointer: cells must stay
// readable until it has run.
extern "C" RT417_EXPORT uint32_t RT417_CALL LKN1418_Init(uint32_t* handle, const intptr_t* cells) {
    return drivers::GuardedInit(handle, [cells](std::unique_ptr<drivers::Transport>& transport) {
        drivers::UdpSettings settings;
        const uint32_t code = drivers::ReadUdpInitCells(cells, settings);
        if (code != 0) {
            return code;
        }
        return drivers::UdpTransport::Open(settings.peer, settings.timeoutMs, transport);
    });
}
static_assert(std::is_same_v<decltype(&LKN1418_Init), rt417_init_cells_fn>);

RT417_DRIVER_COMMON_ENTRIES(LKN1418);
