#pragma once
// The least a client can do for an exchange with a module behind the LAN converter: the request
// frames are made beforehand, one per sequence number, so an exchange only sends, receives and
// checks the sequence number. The floor against which the benchmarks set the drivers and the
// bridge.

#include "protocol/Frame.h"
#include "tests/support/UdpFrameClient.h"

#include <array>
#include <cstdint>
#include <string>

namespace bench {

class BareUdpClient {
public:
    // A request of one command to one module at 127.0.0.1:port.
    struct Request {
        uint8_t address = 1;
        uint8_t command = 0;
        uint8_t index = 0;
        std::array<uint8_t, 5> d{};
    };

    BareUdpClient(uint16_t port, const Request& request);

    bool Ok() const { return client_.Ok(); }
    // One request and its answer; false with a reason when it failed.
    bool Exchange(std::string& error);

private:
    testsupport::UdpFrameClient client_;
    std::array<protocol::RequestBytes, 256> frames_{};
    uint8_t sequence_ = 0;
};

} // namespace bench
