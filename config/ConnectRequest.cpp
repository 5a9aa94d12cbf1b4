/*
 * Turns a link choice and a baud index into the request that opens the link: rate, timing and line
 * mode for every kind, plus the parameters of the chosen kind.
 */
#include "config/ConnectRequest.h"

#include "config/BaudTable.h"
#include "config/ModuleScan.h"

namespace config {

TConnectRequest ConnectRequestFor(const LinkChoice& link, uint32_t udpTimeoutMs,
                                  uint8_t baudIndex) {
    TConnectRequest request;
    request.kind = link.kind;
    request.baudRate = BaudRateFromIndex(baudIndex);
    request.timing = LinkTimingFromIndex(baudIndex);
    request.mode = kLineMode;
    switch (link.kind) {
    case kLinkCom:
        request.params[0] = link.comPortNumber;
        break;
    case kLinkIsa:
        request.params[0] = link.isaBaseAddress;
        break;
    case kLinkLan:
        request.ipAddress = link.ipAddress;
        // The LAN link uses slots 1 and 2; slot 0 carries the COM port or ISA base.
        request.params[1] = static_cast<intptr_t>(link.udpPort);
        request.params[2] = static_cast<intptr_t>(udpTimeoutMs);
        break;
    default:
        break;
    }
    return request;
}

} // namespace config
