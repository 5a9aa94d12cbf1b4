#include "drivers/core/UdpTransport.h"

#include "drivers/core/Deadline.h"
#include "drivers/core/DriverCodes.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace drivers {

namespace {

sockaddr_in SocketAddress(const UdpPeer& peer) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(peer.address);
    address.sin_port = htons(peer.port);
    return address;
}

} // namespace

std::chrono::milliseconds BlockingReceiveShare(uint32_t timeoutMs) {
    constexpr int64_t kLeastWorthIt = 10;
    const int64_t share = static_cast<int64_t>(timeoutMs) * 3 / 4 - 25;
    return std::chrono::milliseconds(share >= kLeastWorthIt ? share : 0);
}

UdpTransport::UdpTransport(platform::FileDescriptor socket, uint32_t timeoutMs)
    : socket_(std::move(socket)), timeoutMs_(timeoutMs) {
    // Set once for the link: its time-out does not change, and a receive time-out set for
    // every exchange would cost the system call the blocking receive saves.
    const auto share =
        std::chrono::duration_cast<std::chrono::microseconds>(BlockingReceiveShare(timeoutMs));
    if (share.count() > 0) {
        timeval limit{};
        limit.tv_sec = static_cast<time_t>(share.count() / 1'000'000);
        limit.tv_usec = static_cast<suseconds_t>(share.count() % 1'000'000);
        // Without the time-out a blocking receive could wait for ever: then poll() does it all.
        blockingFirstWait_ =
            ::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
    }
}

uint32_t UdpTransport::Open(const UdpPeer& peer, uint32_t timeoutMs,
                            std::unique_ptr<Transport>& transport) {
    // A socket connected to the converter: the kernel drops datagrams from any other sender,
    // and an exchange is one send and, as a rule, one blocking receive.
    platform::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return kSocketFailed;
    }
    const sockaddr_in address = SocketAddress(peer);
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return kSocketFailed;
    }
    transport = std::make_unique<UdpTransport>(std::move(socket), timeoutMs);
    return kOk;
}

uint32_t UdpTransport::Configure(const LineConfig&) {
    return kOk;
}

bool UdpTransport::WaitForDatagram(const Deadline& deadline) const {
    // poll() keeps to the millisecond where a socket's receive time-out is rounded up to the
    // kernel's tick, which made every unanswered attempt of a scan several ms longer.
    pollfd ready{socket_.Get(), POLLIN, 0};
    // A failed poll counts as ready: the receive then reports what is wrong.
    return ::poll(&ready, 1, deadline.RemainingMs()) != 0;
}

ssize_t UdpTransport::Receive(uint8_t* buffer, std::size_t size, bool blocking) const {
    // MSG_TRUNC gives the datagram's real length, so a longer one is not cut to a frame. The
    // sender is not asked for: the connected socket takes datagrams from the converter only.
    return ::recv(socket_.Get(), buffer, size, MSG_TRUNC | (blocking ? 0 : MSG_DONTWAIT));
}

bool UdpTransport::SendRequest(const protocol::RequestBytes& bytes) {
    // A connected socket reports an earlier datagram's ICMP error (no one at the converter's
    // port) at the next call: that is not this request's fate, so it is sent again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t sent = ::send(socket_.Get(), bytes.data(), bytes.size(), 0);
        if (sent == static_cast<ssize_t>(bytes.size())) {
            return true;
        }
        if (sent >= 0 || (errno != EINTR && errno != ECONNREFUSED)) {
            return false;
        }
    }
    return false;
}

uint32_t UdpTransport::Exchange(const protocol::RequestFrame& request,
                                protocol::AnswerFrame& answer) {
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    // Nothing is drained first: whatever waits from before is an answer to an earlier request
    // and is discarded by its sequence number below.
    const Deadline deadline{std::chrono::milliseconds(timeoutMs_)};
    if (!SendRequest(bytes)) {
        return kWriteFailed;
    }

    bool damaged = false; // a datagram from the converter that may have been this answer
    // Only the first wait blocks in the receive: it ends, at the latest, well before the
    // deadline. Every later one (after a discarded datagram, a signal or that receive's own
    // time-out) waits in poll() for exactly what is left of the one deadline.
    bool blocking = blockingFirstWait_;
    for (bool first = true;; first = false) {
        // Just after sending the deadline cannot have passed: the clock is not asked.
        if (!first && deadline.Passed()) {
            return damaged ? kBrokenAnswer : kNoAnswer;
        }
        if (!blocking && !WaitForDatagram(deadline)) {
            continue;
        }
        uint8_t buffer[64];
        const ssize_t size = Receive(buffer, sizeof buffer, blocking);
        blocking = false;
        if (size < 0) {
            // Nothing after all (or not within the blocking receive's share), a signal came, or
            // the converter's host reported no one at its port (an ICMP report, for this or an
            // earlier datagram): the answer may still come before the deadline.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
                errno == ECONNREFUSED) {
                continue;
            }
            return kReadFailed;
        }
        if (static_cast<std::size_t>(size) == protocol::kAnswerSize) {
            protocol::AnswerFrame frame;
            if (protocol::DecodeAnswer(buffer, protocol::kAnswerSize, request.address,
                                       request.sequence, frame) == protocol::FrameError::None) {
                answer = frame;
                return kOk;
            }
            if (protocol::IsEarlierAnswer(buffer, protocol::kAnswerSize, request.sequence)) {
                continue; // late, not damaged
            }
        }
        damaged = true;
    }
}

} // namespace drivers
