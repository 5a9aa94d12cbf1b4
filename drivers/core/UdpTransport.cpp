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

bool FromPeer(const sockaddr_in& sender, socklen_t size, const sockaddr_in& peer) {
    return size >= sizeof sender && sender.sin_family == AF_INET &&
           sender.sin_addr.s_addr == peer.sin_addr.s_addr && sender.sin_port == peer.sin_port;
}

} // namespace

uint32_t UdpTransport::Open(const UdpPeer& peer, uint32_t timeoutMs,
                            std::unique_ptr<Transport>& transport) {
    // A socket connected to the converter: the kernel drops datagrams from any other sender,
    // and an exchange is one send and, as a rule, one wait and one receive.
    platform::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return kSocketFailed;
    }
    const sockaddr_in address = SocketAddress(peer);
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return kSocketFailed;
    }
    transport = std::make_unique<UdpTransport>(std::move(socket), peer, timeoutMs);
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
    const sockaddr_in peer = SocketAddress(peer_);
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    // Nothing is drained first: whatever waits from before is an answer to an earlier request
    // and is discarded by its sequence number below.
    const Deadline deadline{std::chrono::milliseconds(timeoutMs_)};
    if (!SendRequest(bytes)) {
        return kWriteFailed;
    }

    bool damaged = false; // a datagram from the converter that may have been this answer
    for (;;) {
        // After a datagram that was not the answer, or an interrupted wait, the wait is what is
        // left of the one deadline, not a fresh time-out.
        if (deadline.Passed()) {
            return damaged ? kBrokenAnswer : kNoAnswer;
        }
        if (!WaitForDatagram(deadline)) {
            continue;
        }
        uint8_t buffer[64];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC gives the datagram's real length, so a longer one is not cut to a frame.
        const ssize_t size =
            ::recvfrom(socket_.Get(), buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size < 0) {
            // Nothing after all, a signal came, or the converter's host reported no one at its
            // port (an ICMP report, for this or an earlier datagram): the answer may still come
            // before the deadline.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
                errno == ECONNREFUSED) {
                continue;
            }
            return kReadFailed;
        }
        if (!FromPeer(sender, senderSize, peer)) {
            // Not from the converter: not an answer at all. The connected socket already keeps
            // such datagrams out; this check holds should it ever let one through.
            continue;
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
