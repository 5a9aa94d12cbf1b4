#include "drivers/core/UdpTransportSocket.h"

#include "drivers/core/DriverCodes.h"
#include "platform/FileDescriptor.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace drivers {

// An answered exchange costs one send and one blocking receive, as a bare socket does; the
// exact end of the time-out is kept by poll().
struct UdpTransportSocket::Handle {
    platform::FileDescriptor fd;
    // The socket's receive time-out is set, so that the first wait of an exchange can be a
    // blocking receive that surely ends before the deadline.
    bool blockingFirstWait = false;
};

namespace {

sockaddr_in SocketAddress(const UdpPeer& peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address);
    address.sin_port = htons(peer.port);
    return address;
}

// Set once for the link: its time-out does not change, and a receive time-out set for every
// exchange would cost the system call the blocking receive saves.
bool SetReceiveShare(int fd, uint32_t timeoutMs) {
    const auto share =
        std::chrono::duration_cast<std::chrono::microseconds>(BlockingReceiveShare(timeoutMs));
    if (share.count() <= 0) {
        return false;
    }
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(share.count() / 1'000'000);
    limit.tv_usec = static_cast<suseconds_t>(share.count() % 1'000'000);
    // Without the time-out a blocking receive could wait for ever: then poll() does it all.
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

} // namespace

UdpTransportSocket::UdpTransportSocket(std::unique_ptr<Handle> handle)
    : handle_(std::move(handle)) {}

UdpTransportSocket::~UdpTransportSocket() = default;

uint32_t UdpTransportSocket::Open(const UdpPeer& peer, uint32_t timeoutMs,
                                  std::unique_ptr<UdpTransportSocket>& socket) {
    // A socket connected to the converter: the kernel drops datagrams from any other sender,
    // and an exchange is one send and, as a rule, one blocking receive.
    platform::FileDescriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return kSocketFailed;
    }
    const sockaddr_in address = SocketAddress(peer);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return kSocketFailed;
    }
    auto handle = std::make_unique<Handle>();
    handle->blockingFirstWait = SetReceiveShare(fd.Get(), timeoutMs);
    handle->fd = std::move(fd);
    socket = std::make_unique<UdpTransportSocket>(std::move(handle));
    return kOk;
}

bool UdpTransportSocket::Send(const uint8_t* bytes, std::size_t size) {
    // A connected socket reports an earlier datagram's ICMP error (no one at the converter's
    // port) at the next call: that is not this request's fate, so it is sent again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t sent = ::send(handle_->fd.Get(), bytes, size, 0);
        if (sent == static_cast<ssize_t>(size)) {
            return true;
        }
        if (sent >= 0 || (errno != EINTR && errno != ECONNREFUSED)) {
            return false;
        }
    }
    return false;
}

long UdpTransportSocket::Receive(uint8_t* buffer, std::size_t size, const Deadline& deadline,
                                 bool firstOfExchange) {
    // Only the first wait blocks in the receive: it ends, at the latest, well before the
    // deadline. Every later one (after a discarded datagram, a signal or that receive's own
    // time-out) waits in poll() for exactly what is left of the one deadline: poll() keeps to
    // the millisecond where a socket's receive time-out is rounded up to the kernel's tick,
    // which made every unanswered attempt of a scan several ms longer.
    const bool blocking = firstOfExchange && handle_->blockingFirstWait;
    if (!blocking) {
        pollfd ready{handle_->fd.Get(), POLLIN, 0};
        // A failed poll counts as ready: the receive then reports what is wrong.
        if (::poll(&ready, 1, deadline.RemainingMs()) == 0) {
            return kNothing;
        }
    }
    // MSG_TRUNC gives the datagram's real length, so a longer one is not cut to a frame. The
    // sender is not asked for: the connected socket takes datagrams from the converter only.
    const ssize_t got =
        ::recv(handle_->fd.Get(), buffer, size, MSG_TRUNC | (blocking ? 0 : MSG_DONTWAIT));
    if (got >= 0) {
        return static_cast<long>(got);
    }
    // Nothing after all (or not within the blocking receive's share), a signal came, or the
    // converter's host reported no one at its port (an ICMP report, for this or an earlier
    // datagram): the answer may still come before the deadline.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) {
        return kNothing;
    }
    return kFailed;
}

} // namespace drivers
