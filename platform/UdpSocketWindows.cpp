/*
 * Wraps an IPv4 datagram socket in Winsock, smoothing over its differences from POSIX so that
 * callers see the same results. Open fills a local State, which holds the Winsock session as well
 * as the socket, and moves it into state_ only when everything has succeeded. Receive polls first
 * when it must not wait, and sorts Winsock's error codes into a cut datagram, nothing came, or a
 * real failure. Nudge sends to the address Open recorded, which ends a Receive waiting on another
 * thread; state_ has no lock, so it must not be replaced meanwhile.
 */
#include "platform/UdpSocket.h"

#include "platform/Ipv4Text.h"
#include "platform/WinsockSession.h"

#include "platform/LeanWindows.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#ifndef SIO_UDP_CONNRESET
// Open needs this control code; it is composed here only when the headers above do not define it.
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace platform {

namespace {

sockaddr_in ToAddress(const UdpPeer& peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address);
    address.sin_port = htons(peer.port);
    return address;
}

std::string WsaError(const std::string& what, int code) {
    return what + ": Winsock error " + std::to_string(code);
}

} // namespace

struct UdpSocket::State {
    WinsockSession winsock; // started before the socket is made, cleaned up after it is closed
    SOCKET socket = INVALID_SOCKET;
    uint16_t port = 0;
    UdpPeer self; // where Nudge sends to

    // The body of a destructor runs before the members are destroyed, so the socket is closed
    // while winsock still holds its session.
    ~State() {
        if (socket != INVALID_SOCKET) {
            ::closesocket(socket);
        }
    }
};

// Defaulted below State's definition because unique_ptr can delete only a complete type.
UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() = default;
UdpSocket::UdpSocket(UdpSocket&& other) noexcept = default;
UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept = default;

bool UdpSocket::Open(const std::string& address, uint16_t port, std::string& error) {
    state_.reset();
    // Held locally until the end: each early return below destroys it, which closes a socket
    // already made and leaves state_ empty.
    auto state = std::make_unique<State>();
    if (!state->winsock.Started()) {
        error = "UDP: " + state->winsock.Error();
        return false;
    }
    // inet_pton needs Winsock started.
    const std::optional<uint32_t> host = ParseIpv4Text(address);
    if (!host) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    const sockaddr_in local = ToAddress({*host, port});
    // The handle is not inherited by child processes, which could otherwise keep the port bound
    // after this one closes it.
    state->socket = ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                 WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (state->socket == INVALID_SOCKET) {
        error = WsaError("UDP socket", ::WSAGetLastError());
        return false;
    }
    if (::bind(state->socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        error = WsaError("UDP " + address + ":" + std::to_string(port), ::WSAGetLastError());
        return false;
    }
    // Without this, a datagram sent to a peer that has gone makes the next receive fail with
    // WSAECONNRESET: a driver that went away would stop the simulator.
    BOOL report = FALSE;
    // WSAIoctl demands a place for the byte count when no OVERLAPPED is given, though the count is
    // not used. Its result is not checked, as Receive passes over WSAECONNRESET anyway.
    DWORD returned = 0;
    ::WSAIoctl(state->socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
               nullptr, nullptr);
    // Asked for after the bind, since with port 0 only the system knows which port it picked.
    sockaddr_in bound{};
    int length = sizeof bound;
    if (::getsockname(state->socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        error = WsaError("UDP getsockname", ::WSAGetLastError());
        return false;
    }
    state->port = ntohs(bound.sin_port);
    state->self = {*host == INADDR_ANY ? INADDR_LOOPBACK : *host, state->port};
    state_ = std::move(state);
    return true;
}

bool UdpSocket::IsOpen() const {
    return state_ != nullptr;
}

uint16_t UdpSocket::Port() const {
    return state_ ? state_->port : 0;
}

void UdpSocket::SetReceiveTimeout(int milliseconds) {
    if (!state_) {
        return;
    }
    // Winsock takes this option as a DWORD of milliseconds, not as a timeval. It is set on the
    // current socket, so it must be set again after each Open.
    const DWORD timeout = static_cast<DWORD>(std::max(milliseconds, 1)); // 0: no time-out at all
    ::setsockopt(state_->socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
}

UdpReceived UdpSocket::Receive(uint8_t* buffer, std::size_t capacity, UdpPeer& from, bool wait) {
    UdpReceived received;
    if (!state_) {
        received.error = "UDP socket not open";
        return received;
    }
    if (!wait) {
        // Winsock has no per-call MSG_DONTWAIT: look first whether a datagram is there.
        WSAPOLLFD entry{state_->socket, POLLRDNORM, 0};
        // A zero time-out makes the poll return at once. Anything above zero, a pending error
        // included, goes on to recvfrom, which then does not wait and reports the outcome.
        const int ready = ::WSAPoll(&entry, 1, 0);
        if (ready == SOCKET_ERROR) {
            received.error = WsaError("WSAPoll", ::WSAGetLastError());
            return received;
        }
        if (ready == 0) {
            return received;
        }
    }
    sockaddr_in sender{};
    int length = sizeof sender;
    // Winsock counts lengths in int, so a larger capacity is clamped before the cast, where it
    // could turn negative.
    const int n = ::recvfrom(state_->socket, reinterpret_cast<char*>(buffer),
                             static_cast<int>(std::min<std::size_t>(capacity, INT32_MAX)), 0,
                             reinterpret_cast<sockaddr*>(&sender), &length);
    if (n == SOCKET_ERROR) {
        // Four codes mean only that nothing came: time-out, would block, interrupted and
        // connection reset. They return with came false and error empty, so the caller can simply
        // receive again.
        const int code = ::WSAGetLastError();
        if (code == WSAEMSGSIZE) {
            // Linux hands over the datagram's start; so does this.
            received.came = true;
            // recvfrom returned SOCKET_ERROR instead of a count, but the buffer is full: a
            // 1500-byte datagram read into 512 bytes reports 512.
            received.size = capacity;
            from = {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
        } else if (code != WSAETIMEDOUT && code != WSAEWOULDBLOCK && code != WSAEINTR &&
                   code != WSAECONNRESET) {
            received.error = WsaError("recvfrom", code);
        }
        return received;
    }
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
    // A failure returns SOCKET_ERROR (-1), which differs from the length; an empty datagram
    // succeeds with 0 equal to 0.
    return ::sendto(state_->socket, reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0,
                    reinterpret_cast<const sockaddr*>(&address),
                    sizeof address) == static_cast<int>(size);
}

void UdpSocket::Nudge() {
    if (state_) {
        SendTo(nullptr, 0, state_->self);
    }
}

Waitable UdpSocket::WaitHandle() const {
    // The handle is only lent: it is valid until the socket is closed or opened anew.
    return {state_ ? static_cast<std::intptr_t>(state_->socket) : -1};
}

} // namespace platform
