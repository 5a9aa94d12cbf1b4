#include "drivers/core/UdpTransportSocket.h"

#include "drivers/core/DriverCodes.h"

#include <mswsock.h>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace drivers {

// The socket and this link's share in Winsock, which counts its users: the library starts it
// with the first link and ends it with the last, never from its load or unload.
struct UdpTransportSocket::Handle {
    Handle() {
        WSADATA data{};
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Handle() {
        if (socket != INVALID_SOCKET) {
            ::closesocket(socket);
        }
        if (started) {
            ::WSACleanup();
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool started = false;
    SOCKET socket = INVALID_SOCKET;
};

UdpTransportSocket::UdpTransportSocket(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}

UdpTransportSocket::~UdpTransportSocket() = default;

uint32_t UdpTransportSocket::Open(const UdpPeer& peer, uint32_t /*timeoutMs*/,
                                  std::unique_ptr<UdpTransportSocket>& socket) {
    auto handle = std::make_unique<Handle>();
    if (!handle->started) {
        return kSocketFailed;
    }
    handle->socket =
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (handle->socket == INVALID_SOCKET) {
        return kSocketFailed;
    }
    // Windows reports an earlier datagram's ICMP "port unreachable" as a reset at the next
    // receive; that is no answer and no failure, so the report is turned off where it can be.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(handle->socket, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned,
               nullptr, nullptr);
    // Non-blocking: every wait is WSAPoll's, bounded by the exchange's deadline.
    u_long nonBlocking = 1;
    if (::ioctlsocket(handle->socket, FIONBIO, &nonBlocking) != 0) {
        return kSocketFailed;
    }
    // Connected to the converter: datagrams from any other sender are dropped.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address);
    address.sin_port = htons(peer.port);
    if (::connect(handle->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        return kSocketFailed;
    }
    socket = std::make_unique<UdpTransportSocket>(std::move(handle));
    return kOk;
}

bool UdpTransportSocket::Send(const uint8_t* bytes, std::size_t size) {
    // An earlier datagram's ICMP report may still come at this call: not this request's fate.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int sent = ::send(handle_->socket, reinterpret_cast<const char*>(bytes),
                                static_cast<int>(size), 0);
        if (sent == static_cast<int>(size)) {
            return true;
        }
        const int error = ::WSAGetLastError();
        if (sent != SOCKET_ERROR ||
            (error != WSAECONNRESET && error != WSAEINTR && error != WSAEWOULDBLOCK)) {
            return false;
        }
    }
    return false;
}

long UdpTransportSocket::Receive(uint8_t* buffer, std::size_t size, const Deadline& deadline,
                                 bool /*firstOfExchange*/) {
    WSAPOLLFD ready{};
    ready.fd = handle_->socket;
    ready.events = POLLRDNORM;
    // A failed poll counts as ready: the receive then reports what is wrong.
    if (::WSAPoll(&ready, 1, deadline.RemainingMs()) == 0) {
        return kNothing;
    }
    const int got =
        ::recv(handle_->socket, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (got >= 0) {
        return got;
    }
    switch (::WSAGetLastError()) {
    case WSAEMSGSIZE:
        // Longer than any frame: Winsock does not tell by how much, and it matters not.
        return static_cast<long>(size) + 1;
    case WSAEWOULDBLOCK:
    case WSAEINTR:
    case WSAECONNRESET: // no one at the converter's port, for this or an earlier datagram
        return kNothing;
    default:
        return kFailed;
    }
}

} // namespace drivers
