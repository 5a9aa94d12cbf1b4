/*
 * Encodes all 256 request frames in the constructor, so that Exchange spends no time on building
 * them, and sends them in turn, one per call.
 */
#include "bench/BareUdpClient.h"

namespace bench {

BareUdpClient::BareUdpClient(uint16_t port, const Request& request) : client_(port) {
    // An int, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int sequence = 0; sequence < 256; ++sequence) {
        protocol::RequestFrame frame;
        frame.address = request.address;
        frame.sequence = static_cast<uint8_t>(sequence);
        frame.command = request.command;
        frame.index = request.index;
        frame.d = request.d;
        frames_[static_cast<std::size_t>(sequence)] = protocol::EncodeRequest(frame);
    }
}

namespace {

// Far beyond any answer on 127.0.0.1: a lost one ends the run rather than holding it.
constexpr int kPatienceMs = 1000;

} // namespace

bool BareUdpClient::Exchange(std::string& error) {
    const protocol::RequestBytes& request = frames_[sequence_];
    uint8_t answer[64];
    // A failed send skips the wait for an answer. Byte 2 must match the request's, which rejects a
    // late answer to an earlier frame.
    if (!client_.Send(request.data(), request.size()) ||
        client_.Receive(answer, sizeof answer, kPatienceMs) != protocol::kAnswerSize ||
        answer[2] != request[2]) {
        error = "bare UDP exchange failed or got another request's answer";
        return false;
    }
    // Wraps from 255 to 0, staying within the 256 frames. After a failure it is not advanced, so
    // the next call sends the same frame.
    ++sequence_;
    return true;
}

} // namespace bench
