#include "drivers/core/UdpTransport.h"

#include "drivers/core/Deadline.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/UdpTransportSocket.h"

namespace drivers {

std::chrono::milliseconds BlockingReceiveShare(uint32_t timeoutMs) {
    constexpr int64_t kLeastWorthIt = 10;
    const int64_t share = static_cast<int64_t>(timeoutMs) * 3 / 4 - 25;
    return std::chrono::milliseconds(share >= kLeastWorthIt ? share : 0);
}

UdpTransport::UdpTransport(std::unique_ptr<UdpTransportSocket> socket, uint32_t timeoutMs)
    : socket_(std::move(socket)), timeoutMs_(timeoutMs) {}

UdpTransport::~UdpTransport() = default;

uint32_t UdpTransport::Open(const UdpPeer& peer, uint32_t timeoutMs,
                            std::unique_ptr<Transport>& transport) {
    std::unique_ptr<UdpTransportSocket> socket;
    const uint32_t code = UdpTransportSocket::Open(peer, timeoutMs, socket);
    if (code != kOk) {
        return code;
    }
    transport = std::make_unique<UdpTransport>(std::move(socket), timeoutMs);
    return kOk;
}

uint32_t UdpTransport::Configure(const LineConfig&) {
    return kOk;
}

uint32_t UdpTransport::Exchange(const protocol::RequestFrame& request,
                                protocol::AnswerFrame& answer) {
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    // Nothing is drained first: whatever waits from before is an answer to an earlier request
    // and is discarded by its sequence number below.
    const Deadline deadline{std::chrono::milliseconds(timeoutMs_)};
    if (!socket_->Send(bytes.data(), bytes.size())) {
        return kWriteFailed;
    }

    bool damaged = false; // a datagram from the converter that may have been this answer
    for (bool first = true;; first = false) {
        // Just after sending the deadline cannot have passed: the clock is not asked.
        if (!first && deadline.Passed()) {
            return damaged ? kBrokenAnswer : kNoAnswer;
        }
        uint8_t buffer[64];
        const long size = socket_->Receive(buffer, sizeof buffer, deadline, first);
        if (size == UdpTransportSocket::kNothing) {
            continue; // the answer may still come before the deadline
        }
        if (size == UdpTransportSocket::kFailed) {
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
