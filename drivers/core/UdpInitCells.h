#pragma once
// The parameter cells of the LAN converter's Init: 0 the IPv4 text, 1 the UDP port, 2 the
// time-out in milliseconds (0 = the default of 100 ms).

#include "drivers/core/UdpTransport.h"

#include <cstdint>

namespace drivers {

inline constexpr uint32_t kDefaultUdpTimeoutMs = 100;

struct UdpSettings {
    UdpPeer peer;
    uint32_t timeoutMs = kDefaultUdpTimeoutMs;
};

// Reads and checks the cells. Returns a driver code; settings is written only on success.
uint32_t ReadUdpInitCells(const intptr_t* cells, UdpSettings& settings);

} // namespace drivers
