#pragma once
// The connection sequence's request for a link chosen by its text, at a rate of the baud table.

#include "config/model/LinkChoice.h"
#include "links/ConnectAndIdentify.h"

#include <cstdint>

namespace config::ops {

// The kind's Init cells (a LAN link's address text goes into cell 0 at the call), the rate, its
// link timing and the line mode. The module address is left at 0 for the caller.
links::ConnectRequest ConnectRequestFor(const model::LinkChoice& link, uint32_t udpTimeoutMs,
                                        uint8_t baudIndex);

} // namespace config::ops
