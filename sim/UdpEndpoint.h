#pragma once
// The simulator's UDP side, standing in for the LAN converter: one request per datagram in,
// one answer per datagram back to the sender.

#include "drivers/core/FileDescriptor.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class UdpEndpoint {
public:
    // Binds to an IPv4 address and port (0: the system picks one). Non-blocking.
    bool Open(const std::string& address, uint16_t port, std::string& error);

    int Fd() const { return fd_.Get(); }
    uint16_t Port() const { return port_; }

    // One datagram, or -1 when none is waiting; from receives the sender.
    long Receive(uint8_t* buffer, std::size_t capacity, sockaddr_in& from);
    void SendTo(const uint8_t* bytes, std::size_t size, const sockaddr_in& to);

private:
    drivers::FileDescriptor fd_;
    uint16_t port_ = 0;
};

} // namespace sim
