#include "sim/RequestAssembler.h"

#include <algorithm>

namespace sim {

std::vector<drivers::RequestFrame> RequestAssembler::Feed(const uint8_t* bytes, std::size_t size) {
    pending_.insert(pending_.end(), bytes, bytes + size);
    std::vector<drivers::RequestFrame> requests;
    std::size_t start = 0;
    while (true) {
        const auto found = std::find(pending_.begin() + static_cast<std::ptrdiff_t>(start),
                                     pending_.end(), drivers::kRequestStart);
        start = static_cast<std::size_t>(found - pending_.begin());
        if (pending_.size() - start < drivers::kRequestSize) {
            break;
        }
        drivers::RequestFrame request;
        if (drivers::DecodeRequest(pending_.data() + start, drivers::kRequestSize, request) ==
            drivers::FrameError::None) {
            requests.push_back(request);
            start += drivers::kRequestSize;
        } else {
            ++start;
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
    return requests;
}

} // namespace sim
