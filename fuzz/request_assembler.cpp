// Fuzzes the simulator's reading of requests from a serial line. Input: the bytes on the line.
// Fed at once and fed in pieces of growing size, the same requests come out, each one a frame
// that stands in the input, and no more than a frame's worth of bytes is ever held back.

#include "fuzz/FuzzCheck.h"
#include "protocol/Frame.h"
#include "sim/RequestAssembler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using fuzz::Require;

namespace {

bool SameRequest(const protocol::RequestFrame& a, const protocol::RequestFrame& b) {
    return protocol::EncodeRequest(a) == protocol::EncodeRequest(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    sim::RequestAssembler whole;
    const std::vector<protocol::RequestFrame> atOnce = whole.Feed(data, size);
    Require(whole.Pending() < protocol::kRequestSize);
    for (const protocol::RequestFrame& request : atOnce) {
        const protocol::RequestBytes frame = protocol::EncodeRequest(request);
        Require(std::search(data, data + size, frame.begin(), frame.end()) != data + size);
    }

    sim::RequestAssembler pieces;
    std::vector<protocol::RequestFrame> inPieces;
    std::size_t offset = 0;
    for (std::size_t piece = 1; offset < size; ++piece) {
        const std::size_t count = std::min(piece, size - offset);
        for (const protocol::RequestFrame& request : pieces.Feed(data + offset, count)) {
            inPieces.push_back(request);
        }
        Require(pieces.Pending() < protocol::kRequestSize);
        offset += count;
    }
    Require(
        std::equal(atOnce.begin(), atOnce.end(), inPieces.begin(), inPieces.end(), SameRequest));
    return 0;
}
