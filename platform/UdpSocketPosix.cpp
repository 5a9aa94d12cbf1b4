/*
 * Wraps an IPv4 datagram socket in the POSIX socket calls. Open builds a complete State and stores
 * it in state_ as its last step, so the other methods tell an open socket from a closed one by
 * that pointer alone. Peers stay in host byte order and are converted only around the system
 * calls. One thread may wait in Receive while another calls Nudge; state_ has no lock, so Open, a
 * move or destruction must not overlap either.
 */
#include "platform/UdpSocket.h"

#include "platform/FileDescriptor.h"
#include "platform/Ipv4Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

sockaddr_in ToAddress(const UdpPeer& peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address);
    address.sin_port = htons(peer.port);
    return address;
}

} // namespace

struct UdpSocket::State {
    FileDescriptor fd;
    uint16_t port = 0;
    UdpPeer self; // where Nudge sends to
};

// unique_ptr needs the complete State to delete it, so these members are defaulted here, below its
// definition, and not in the header.
UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() = default;
UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;

bool UdpSocket::Open(const std::string& address, uint16_t port, std::string& error) {
    // The old socket goes first, so opening the same port again does not collide with itself; a
    // failed Open therefore leaves the object closed.
    state_.reset();
    const std::optional<uint32_t> host = ParseIpv4Text(address);
    if (!host) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    const sockaddr_in local = ToAddress({*host, port});
    FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        error = std::string("UDP socket: ") + std::strerror(errno);
        return false;
    }
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = "UDP " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // Port 0 lets the system choose, so the real port has to be asked for after the bind.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = std::string("UDP getsockname: ") + std::strerror(errno);
        return false;
    }
    auto state = std::make_unique<State>();
    state->port = ntohs(bound.sin_port);
    state->self = {*host == INADDR_ANY ? INADDR_LOOPBACK : *host, state->port};
    state->fd = std::move(fd);
    state_ = std::move(state);
    return true;
}

bool UdpSocket::IsOpen() const {
    return state_ != nullptr;
}

uint16_t UdpSocket::Port() const {
    return state_ ? state_->port : 0;
}

// The time-out belongs to the socket, not to this object: before Open the call does nothing, and
// after another Open it has to be made again.
void UdpSocket::SetReceiveTimeout(int milliseconds) {
    if (!state_) {
        return;
    }
    milliseconds = std::max(milliseconds, 1); // 0 would mean no time-out at all
    timeval timeout{};
    timeout.tv_sec = milliseconds / 1000;
    // The rest below a second, in microseconds: 1500 ms gives 1 s and 500000 us.
    timeout.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(state_->fd.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

UdpReceived UdpSocket::Receive(uint8_t* buffer, std::size_t capacity, UdpPeer& from, bool wait) {
    UdpReceived received;
    if (!state_) {
        received.error = "UDP socket not open";
        return received;
    }
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const ssize_t n = ::recvfrom(state_->fd.Get(), buffer, capacity, wait ? 0 : MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) {
        // A time-out, an empty queue and an interrupting signal all count as nothing came: error
        // stays empty and from is untouched.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            received.error = std::strerror(errno);
        }
        return received;
    }
    // Zero bytes is a datagram too, not an end of stream; this is how a Nudge arrives.
    received.came = true;
    received.size = static_cast<std::size_t>(n);
    from = {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
    return received;
}

bool UdpSocket::SendTo(const uint8_t* bytes, std::size_t size, const UdpPeer& to) {
    if (!state_) {
        return false;
    }
    const sockaddr_in address = ToAddress(to);
    return ::sendto(state_->fd.Get(), bytes, size, 0, reinterpret_cast<const sockaddr*>(&address),
                    sizeof address) == static_cast<ssize_t>(size);
}

void UdpSocket::Nudge() {
    if (state_) {
        SendTo(nullptr, 0, state_->self);
    }
}

Waitable UdpSocket::WaitHandle() const {
    return {state_ ? state_->fd.Get() : -1};
}

} // namespace platform
