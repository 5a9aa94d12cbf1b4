/*
 * Overwrites only the link settings, so the caller fills the rest of the record beforehand.
 */
#include "bench/LoopbackRecord.h"

namespace bench {

void PointAtLoopback(data::TData& data, uint16_t port) {
    data.LinkKind = data::kLinkLan;
    data.IpAddress = "127.0.0.1";
    data.UdpPort = port;
    data.UdpTimeout = 100;
    data.ModuleAddress = 1;
    data.BaudRate = 9600;
}

} // namespace bench
