#pragma once
// Answers a test peer sends back to a request, right or deliberately wrong.

#include "protocol/Frame.h"

#include <cstdint>
#include <vector>

namespace drivertest {

struct AnswerShape {
    uint8_t status = 0;
    std::array<uint8_t, 5> d{0x10, 0x11, 0x12, 0x13, 0x14};
    uint8_t sequenceShift = 0; // non-zero: an answer to another request
    uint8_t addressShift = 0;  // non-zero: an answer from another module
};

inline std::vector<uint8_t> AnswerTo(const protocol::RequestBytes& request,
                                     const AnswerShape& shape = {}) {
    protocol::AnswerFrame frame;
    frame.address = static_cast<uint8_t>(request[1] + shape.addressShift);
    frame.sequence = static_cast<uint8_t>(request[2] + shape.sequenceShift);
    frame.status = shape.status;
    frame.d = shape.d;
    const protocol::AnswerBytes bytes = protocol::EncodeAnswer(frame);
    return {bytes.begin(), bytes.end()};
}

inline std::vector<uint8_t> WithBadCrc(std::vector<uint8_t> frame) {
    frame.back() ^= 0x01;
    return frame;
}

inline std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace drivertest
