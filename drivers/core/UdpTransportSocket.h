#pragma once
// The UDP socket of a link to a LAN converter, connected to it: BSD sockets on Linux
// (UdpTransportSocketPosix.cpp), Winsock on Windows (UdpTransportSocketWindows.cpp).

#include "drivers/core/Deadline.h"
#include "drivers/core/UdpTransport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace drivers {

class UdpTransportSocket {
public:
    struct Handle; // the system's socket

    explicit UdpTransportSocket(std::unique_ptr<Handle> handle);
    ~UdpTransportSocket();
    UdpTransportSocket(const UdpTransportSocket&) = delete;
    UdpTransportSocket& operator=(const UdpTransportSocket&) = delete;

    // A socket connected to peer, whose one blocking receive per exchange waits at most its
    // share of timeoutMs. Returns a driver code.
    static uint32_t Open(const UdpPeer& peer, uint32_t timeoutMs,
                         std::unique_ptr<UdpTransportSocket>& socket);

    // Sends one datagram whole; false when it could not.
    bool Send(const uint8_t* bytes, std::size_t size);

    // What a receive found: a datagram's real length (>= 0, even when longer than the buffer),
    // or one of these.
    static constexpr long kNothing = -1; // nothing yet; try again while time is left
    static constexpr long kFailed = -2;

    // Receives one datagram, waiting at most until the deadline. The first receive of an
    // exchange may block in the system's receive for its share instead.
    long Receive(uint8_t* buffer, std::size_t size, const Deadline& deadline, bool firstOfExchange);

private:
    std::unique_ptr<Handle> handle_;
};

} // namespace drivers
