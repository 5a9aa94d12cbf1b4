#pragma once
// The protocol over UDP to a LAN converter: one frame per datagram over a socket connected to
// the converter, the answer taken only from its address and port, within one deadline from
// sending that discarded datagrams do not extend. The socket itself is the system's
// (UdpTransportSocket.h).

#include "drivers/core/Transport.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace drivers {

class UdpTransportSocket;

struct UdpPeer {
    uint32_t address = 0; // IPv4, host byte order
    uint16_t port = 0;
};

class UdpTransport : public Transport {
public:
    UdpTransport(std::unique_ptr<UdpTransportSocket> socket, uint32_t timeoutMs);
    ~UdpTransport() override;

    // Opens a socket for the converter at peer. Returns a driver code.
    static uint32_t Open(const UdpPeer& peer, uint32_t timeoutMs,
                         std::unique_ptr<Transport>& transport);

    // No frame carries the baud rate: the values are only kept.
    uint32_t Configure(const LineConfig& config) override;
    uint32_t Exchange(const protocol::RequestFrame& request,
                      protocol::AnswerFrame& answer) override;

private:
    std::unique_ptr<UdpTransportSocket> socket_;
    uint32_t timeoutMs_;
};

// The share of a time-out that one blocking receive may wait, set once as the socket's receive
// time-out; 0 when the time-out is too short for it. The kernel rounds that time-out up to its
// tick (10 ms at most) and may fire its timer up to an eighth later, where poll() keeps to
// microseconds: the share leaves room for both, and poll() waits the rest exactly.
std::chrono::milliseconds BlockingReceiveShare(uint32_t timeoutMs);

} // namespace drivers
