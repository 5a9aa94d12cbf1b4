#include "drivers/core/UdpInitCells.h"

#include "drivers/core/DriverCodes.h"
#include "drivers/core/Ipv4Text.h"

namespace drivers {

uint32_t ReadUdpInitCells(const intptr_t* cells, UdpSettings& settings) {
    if (cells == nullptr || cells[0] == 0) {
        return kNullPointer;
    }
    const auto address = ParseIpv4(reinterpret_cast<const char*>(cells[0]));
    if (!address) {
        return kBadIpAddress;
    }
    if (cells[1] < 1 || cells[1] > 0xFFFF) {
        return kBadUdpPort;
    }
    if (cells[2] < 0 || cells[2] > 0xFFFF) {
        return kBadUdpTimeout;
    }
    settings.peer.address = *address;
    settings.peer.port = static_cast<uint16_t>(cells[1]);
    settings.timeoutMs = cells[2] == 0 ? kDefaultUdpTimeoutMs : static_cast<uint32_t>(cells[2]);
    return kOk;
}

} // namespace drivers
