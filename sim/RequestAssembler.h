#pragma once
// Finds request frames in the byte stream of a serial line. Nothing on the line is escaped, so
// the assembler looks for the start byte, takes a frame's worth of bytes and checks the CRC; on
// a mismatch it slides on by one byte.

#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class RequestAssembler {
public:
    // Adds bytes from the line; returns the requests completed by them, in order.
    std::vector<protocol::RequestFrame> Feed(const uint8_t* bytes, std::size_t size);
    std::size_t Pending() const { return pending_.size(); }

private:
    std::vector<uint8_t> pending_;
};

} // namespace sim
