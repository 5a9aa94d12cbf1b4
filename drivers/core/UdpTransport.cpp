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
    FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return kSocketFailed;
    }
    transport = std::make_unique<UdpTransport>(std::move(socket), peer, timeoutMs);
    return kOk;
}

uint32_t UdpTransport::Configure(const LineConfig&) {
    return kOk;
}

void UdpTransport::DrainStale() {
    // Bounded, so a peer that never stops sending cannot hold us here; what is left is still
    // refused by its sequence number.
    constexpr int kMostDatagrams = 1024;
    uint8_t buffer[64];
    for (int i = 0; i < kMostDatagrams; ++i) {
        if (::recv(socket_.Get(), buffer, sizeof buffer, MSG_DONTWAIT) < 0 && errno != EINTR) {
            return;
        }
    }
}

uint32_t UdpTransport::Exchange(const RequestFrame& request, AnswerFrame& answer) {
    const sockaddr_in peer = SocketAddress(peer_);
    const RequestBytes bytes = EncodeRequest(request);
    DrainStale();
    const Deadline deadline{std::chrono::milliseconds(timeoutMs_)};
    ssize_t sent;
    do {
        sent = ::sendto(socket_.Get(), bytes.data(), bytes.size(), 0,
                        reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(bytes.size())) {
        return kWriteFailed;
    }

    bool discarded = false;
    for (;;) {
        const int waitMs = deadline.RemainingMs();
        if (waitMs == 0) {
            return discarded ? kBrokenAnswer : kNoAnswer;
        }
        pollfd entry{socket_.Get(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, waitMs);
        if (ready < 0 && errno != EINTR) {
            return kReadFailed;
        }
        if (ready <= 0) {
            continue;
        }
        uint8_t buffer[64];
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        // MSG_TRUNC gives the datagram's real length, so a longer one is not cut to a frame.
        const ssize_t size = ::recvfrom(socket_.Get(), buffer, sizeof buffer, MSG_TRUNC,
                                        reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                continue;
            }
            // An error queued by an earlier datagram (an ICMP report) is not this answer's fate.
            if (errno == ECONNREFUSED) {
                continue;
            }
            return kReadFailed;
        }
        if (!FromPeer(sender, senderSize, peer)) {
            continue; // not from the converter: not an answer at all
        }
        AnswerFrame frame;
        if (static_cast<std::size_t>(size) == kAnswerSize &&
            DecodeAnswer(buffer, kAnswerSize, request.address, request.sequence, frame) ==
                FrameError::None) {
            answer = frame;
            return kOk;
        }
        discarded = true;
    }
}

} // namespace drivers
