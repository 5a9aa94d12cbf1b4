/*
 * Turns a chosen link and a baud index into a connection request, filling only the parameter cells
 * that the link's kind uses.
 */
#include "config/ops/ConnectRequest.h"

#include "config/model/BaudTable.h"
#include "config/ops/ModuleScan.h"

namespace config::ops {

links::ConnectRequest ConnectRequestFor(const model::LinkChoice& link, uint32_t udpTimeoutMs,
                                        uint8_t baudIndex) {
    links::ConnectRequest request;
    request.kind = link.kind;
    // Rate and timing must come from the same index, or the link would run with another rate's
    // timing.
    request.baudRate = model::BaudRateFromIndex(baudIndex);
    request.timing = model::LinkTimingFromIndex(baudIndex);
    request.mode = kLineMode;
    switch (link.kind) {
    case data::kLinkCom:
        request.params[0] = link.comPortNumber;
        break;
    case data::kLinkIsa:
        request.params[0] = link.isaBaseAddress;
        break;
    case data::kLinkLan:
        request.ipAddress = link.ipAddress;
        // Cell 0 is left alone here, as the address travels in ipAddress.
        request.params[1] = static_cast<intptr_t>(link.udpPort);
        request.params[2] = static_cast<intptr_t>(udpTimeoutMs);
        break;
    default:
        break;
    }
    return request;
}

} // namespace config::ops
