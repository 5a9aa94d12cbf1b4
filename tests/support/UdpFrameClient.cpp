/*
 * Talks to a peer over one connected UDP socket on the loopback address. Exchange encodes and
 * sends a request, then calls Receive with the time left until a matching answer decodes or the
 * time is up. Receive waits by poll or by the socket's own receive time-out, and gives 0 for a
 * time-out and an error alike. A failed socket or connect does not stop the constructor; Ok tells
 * of it.
 */
#include "tests/support/UdpFrameClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>

namespace testsupport {

namespace {

// Steady, so a change of the wall clock cannot stretch or cut a deadline.
int64_t MillisecondsNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

UdpFrameClient::UdpFrameClient(uint16_t port)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        socket_.Valid() &&
        ::connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
}

bool UdpFrameClient::Send(const uint8_t* bytes, std::size_t size) {
    return ::send(socket_.Get(), bytes, size, 0) == static_cast<ssize_t>(size);
}

bool UdpFrameClient::Send(const protocol::RequestFrame& request) {
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    return Send(bytes.data(), bytes.size());
}

std::size_t UdpFrameClient::Receive(uint8_t* buffer, std::size_t size, int timeoutMs) {
    // Zero would make SO_RCVTIMEO wait for ever, and so would a negative time-out to poll.
    if (timeoutMs <= 0) {
        return 0;
    }
    if (exactTimeouts_) {
        pollfd ready{socket_.Get(), POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) != 1) {
            return 0;
        }
        // A datagram that poll reported can still be dropped before it is read; this recv must not
        // block then.
        const ssize_t got = ::recv(socket_.Get(), buffer, size, MSG_DONTWAIT);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    // A blocking recv under the socket's own receive time-out, set only when it changes: the
    // floor a benchmark compares with is a send and a recv, no poll between them.
    if (timeoutMs != receiveTimeoutMs_) {
        // 1500 ms becomes 1 s and 500000 us.
        const timeval limit{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
        if (::setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) {
            return 0;
        }
        // Noted after success, so a failed setsockopt is tried again on the next call.
        receiveTimeoutMs_ = timeoutMs;
    }
    const ssize_t got = ::recv(socket_.Get(), buffer, size, 0);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::vector<uint8_t> UdpFrameClient::Receive(int timeoutMs) {
    std::vector<uint8_t> bytes(64);
    // A datagram over 64 bytes is cut to 64.
    bytes.resize(Receive(bytes.data(), bytes.size(), timeoutMs));
    return bytes;
}

bool UdpFrameClient::Exchange(const protocol::RequestFrame& request, int timeoutMs,
                              protocol::AnswerFrame* answer) {
    if (!Send(request)) {
        return false;
    }
    // Fixed once, so stray datagrams do not lengthen the wait.
    const int64_t deadline = MillisecondsNow() + timeoutMs;
    for (int64_t left = timeoutMs; left > 0; left = deadline - MillisecondsNow()) {
        uint8_t bytes[64];
        const std::size_t got = Receive(bytes, sizeof bytes, static_cast<int>(left));
        protocol::AnswerFrame frame;
        if (got > 0 && protocol::DecodeAnswer(bytes, got, request.address, request.sequence,
                                              frame) == protocol::FrameError::None) {
            if (answer != nullptr) {
                *answer = frame;
            }
            return true;
        }
    }
    return false;
}

} // namespace testsupport
