/*
 * Collects line bytes in pending_ and cuts out each frame that decodes, so a request may arrive
 * split over several calls of Feed.
 */
#include "sim/RequestAssembler.h"

#include <algorithm>

namespace sim {

std::vector<protocol::RequestFrame> RequestAssembler::Feed(const uint8_t* bytes, std::size_t size) {
    pending_.insert(pending_.end(), bytes, bytes + size);
    std::vector<protocol::RequestFrame> requests;
    std::size_t start = 0;
    while (true) {
        const auto found = std::find(pending_.begin() + static_cast<std::ptrdiff_t>(start),
                                     pending_.end(), protocol::kRequestStart);
        start = static_cast<std::size_t>(found - pending_.begin());
        // Without a start byte, start equals the size and the erase below drops everything;
        // otherwise an incomplete frame waits for more bytes.
        if (pending_.size() - start < protocol::kRequestSize) {
            break;
        }
        protocol::RequestFrame request;
        if (protocol::DecodeRequest(pending_.data() + start, protocol::kRequestSize, request) ==
            protocol::FrameError::None) {
            requests.push_back(request);
            start += protocol::kRequestSize;
        } else {
            // Skips only the start byte, since a real frame may begin inside the rejected bytes.
            ++start;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    return requests;
}

} // namespace sim
