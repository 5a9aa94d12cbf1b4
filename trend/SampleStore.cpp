#include "trend/SampleStore.h"

#include <algorithm>
#include <utility>

namespace trend {

SampleStore::SampleStore(std::size_t capacity) : ring_(std::max<std::size_t>(capacity, 1)) {}

void SampleStore::Add(Sample sample) {
    if (size_ < ring_.size()) {
        ring_[(first_ + size_) % ring_.size()] = std::move(sample);
        ++size_;
    } else {
        ring_[first_] = std::move(sample);
        first_ = (first_ + 1) % ring_.size();
    }
}

void SampleStore::Clear() {
    for (std::size_t i = 0; i < size_; ++i) {
        ring_[(first_ + i) % ring_.size()] = Sample{};
    }
    first_ = 0;
    size_ = 0;
}

std::size_t SampleStore::FirstAtOrAfter(int64_t steadyMs) const {
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((*this)[middle].steadyMs < steadyMs) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace trend
