#pragma once
// The protocol over UDP to a LAN converter: one frame per datagram over a socket connected to
// the converter, the answer taken only from its address and port, within one deadline from
// sending that discarded datagrams do not extend.

#include "drivers/core/Deadline.h"
#include "drivers/core/Transport.h"
#include "platform/FileDescriptor.h"

#include <cstdint>
#include <memory>

namespace drivers {

struct UdpPeer {
    uint32_t address = 0; // IPv4, host byte order
    uint16_t port = 0;
};

class UdpTransport : public Transport {
public:
    UdpTransport(platform::FileDescriptor socket, const UdpPeer& peer, uint32_t timeoutMs)
        : socket_(std::move(socket)), peer_(peer), timeoutMs_(timeoutMs) {}

    // Opens a socket for the converter at peer. Returns a driver code.
    static uint32_t Open(const UdpPeer& peer, uint32_t timeoutMs,
                         std::unique_ptr<Transport>& transport);

    // No frame carries the baud rate: the values are only kept.
    uint32_t Configure(const LineConfig& config) override;
    uint32_t Exchange(const protocol::RequestFrame& request,
                      protocol::AnswerFrame& answer) override;

private:
    bool SendRequest(const protocol::RequestBytes& bytes);
    // Waits until a datagram can be received or the deadline passes; false when it passed.
    bool WaitForDatagram(const Deadline& deadline) const;

    platform::FileDescriptor socket_;
    UdpPeer peer_;
    uint32_t timeoutMs_;
};

} // namespace drivers
