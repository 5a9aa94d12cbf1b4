#pragma once
// A tiny converter stand-in on 127.0.0.1: receives the driver's datagrams and sends whatever a
// test scripts, from its own port.

#include "platform/FileDescriptor.h"
#include "protocol/Frame.h"

#include <cstdint>
#include <netinet/in.h>
#include <vector>

namespace drivertest {

class UdpResponder {
public:
    UdpResponder(); // bound to 127.0.0.1 on a free port

    uint16_t Port() const { return port_; }

    // Waits for one datagram of a request's size; gives it and its sender.
    bool Receive(protocol::RequestBytes& request, sockaddr_in& sender, int waitMs);

    void SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes);

private:
    platform::FileDescriptor socket_;
    uint16_t port_ = 0;
};

} // namespace drivertest
