#pragma once
// The simulator's UDP side, standing in for the LAN converter: one request per datagram in,
// one answer per datagram back to the sender.

#include "platform/FileDescriptor.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class UdpEndpoint {
public:
    // Binds to an IPv4 address and port (0: the system picks one).
    bool Open(const std::string& address, uint16_t port, std::string& error);

    int Fd() const { return fd_.Get(); }
    uint16_t Port() const { return port_; }

    // How long a waiting Receive waits at most (at least 1 ms).
    void SetReceiveTimeout(int milliseconds);

    // One datagram, or -1 when none came (at once, or within the receive time-out when wait is
    // set); from receives the sender.
    long Receive(uint8_t* buffer, std::size_t capacity, sockaddr_in& from, bool wait);
    void SendTo(const uint8_t* bytes, std::size_t size, const sockaddr_in& to);
    // Sends an empty datagram to this very socket, to end a waiting Receive from another thread.
    void Nudge();

private:
    platform::FileDescriptor fd_;
    uint16_t port_ = 0;
    sockaddr_in self_{}; // where Nudge sends to
};

} // namespace sim
