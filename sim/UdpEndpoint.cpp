/*
 * Keeps one IPv4 datagram socket for the simulator's requests and answers. Open binds it and works
 * out the address at which the socket can reach itself. Receive and SendTo then pass single
 * datagrams, and Nudge sends an empty one to that address so that a blocked Receive returns. Open
 * has to succeed before the other calls have a socket to work on.
 */
#include "sim/UdpEndpoint.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

bool UdpEndpoint::Open(const std::string& address, uint16_t port, std::string& error) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    platform::FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        error = std::string("UDP socket: ") + std::strerror(errno);
        return false;
    }
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "UDP " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = std::string("UDP getsockname: ") + std::strerror(errno);
        return false;
    }
    // The members change only from here on, past the last call that can fail, so a failed Open
    // leaves them as they were.
    port_ = ntohs(bound.sin_port);
    self_ = bound;
    if (self_.sin_addr.s_addr == htonl(INADDR_ANY)) {
        self_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    fd_ = std::move(fd);
    return true;
}

void UdpEndpoint::SetReceiveTimeout(int milliseconds) {
    milliseconds = std::max(milliseconds, 1); // 0 would mean no time-out at all
    timeval timeout{};
    // 1500 ms becomes 1 s and 500000 µs.
    timeout.tv_sec = milliseconds / 1000;
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(fd_.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

long UdpEndpoint::Receive(uint8_t* buffer, std::size_t capacity, sockaddr_in& from, bool wait) {
    socklen_t length = sizeof from;
    // An empty datagram, such as Nudge's, gives 0 and not -1. A datagram longer than capacity is
    // cut to it.
    return ::recvfrom(fd_.Get(), buffer, capacity, wait ? 0 : MSG_DONTWAIT,
                      reinterpret_cast<sockaddr*>(&from), &length);
}

void UdpEndpoint::SendTo(const uint8_t* bytes, std::size_t size, const sockaddr_in& to) {
    // A lost answer is what the driver's time-out is for; there is nobody else to tell.
    (void)::sendto(fd_.Get(), bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpEndpoint::Nudge() {
    (void)::sendto(fd_.Get(), nullptr, 0, 0, reinterpret_cast<const sockaddr*>(&self_),
                   sizeof self_);
}

} // namespace sim
