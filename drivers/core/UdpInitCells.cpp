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
    // Answers must come from the address the requests go to, so it has to name one host: with
    // 0.0.0.0 they would come from this machine's own address, a broadcast or multicast
    // request is answered (if at all) from each host's own.
    if (*address == 0) {
        return kUnspecifiedIpAddress;
    }
    if (*address == 0xFFFFFFFF) {
        return kBroadcastIpAddress;
    }
    if ((*address >> 28) == 0xE) {
        return kMulticastIpAddress;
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
