/*
 * Plays the converter's end of a UDP link on the loopback address, with one socket for receiving
 * and sending, so that replies carry the port the driver was given.
 */
#include "UdpResponder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace drivertest {

UdpResponder::UdpResponder() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port in the address is still 0, which makes bind pick a free one; getsockname then reads
    // it back.
    if (!socket_.Valid() ||
        ::bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

bool UdpResponder::Receive(protocol::RequestBytes& request, sockaddr_in& sender, int waitMs) {
    pollfd entry{socket_.Get(), POLLIN, 0};
    if (::poll(&entry, 1, waitMs) <= 0) {
        return false;
    }
    socklen_t size = sizeof sender;
    // A datagram that is too short is used up and gives false; there is no second wait.
    const ssize_t got = ::recvfrom(socket_.Get(), request.data(), request.size(), 0,
                                   reinterpret_cast<sockaddr*>(&sender), &size);
    return got == static_cast<ssize_t>(request.size());
}

void UdpResponder::SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes) {
    ::sendto(socket_.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
}

} // namespace drivertest
