/*
 * Keeps samples in a ring, with the numbers read most often copied into parallel arrays. Put
 * writes them all, so a slot agrees across them.
 */
#include "trend/SampleStore.h"

#include <algorithm>
#include <utility>

namespace trend {

// A capacity of 0 becomes 1, so Add has a slot to write.
SampleStore::SampleStore(std::size_t capacity)
    : ring_(std::max<std::size_t>(capacity, 1)), steadyMs_(ring_.size()) {
    for (std::size_t q = 0; q < kQuantities.size(); ++q) {
        values_[q].assign(ring_.size(), 0.0);
        places_[q].assign(ring_.size(), -1);
    }
}

void SampleStore::Put(std::size_t slot, Sample sample) {
    steadyMs_[slot] = sample.steadyMs;
    for (const Quantity q : kQuantities) {
        const bool has = sample.Has(q);
        values_[Index(q)][slot] = has ? sample.Value(q) : 0.0;
        places_[Index(q)][slot] = has ? static_cast<int8_t>(sample.Places(q)) : int8_t{-1};
    }
    // Moved last, since the lines above still read the sample.
    ring_[slot] = std::move(sample);
}

void SampleStore::Add(Sample sample) {
    if (size_ < ring_.size()) {
        Put(Slot(size_), std::move(sample));
        ++size_;
    } else {
        // When full, the oldest slot is overwritten; with three slots first_ runs 0, 1, 2, 0.
        Put(first_, std::move(sample));
        first_ = first_ + 1 == ring_.size() ? 0 : first_ + 1;
    }
}

void SampleStore::Clear() {
    // Must precede the resets below, as Slot depends on first_.
    for (std::size_t i = 0; i < size_; ++i) {
        Put(Slot(i), Sample{});
    }
    first_ = 0;
    size_ = 0;
}

std::size_t SampleStore::FirstAtOrAfter(int64_t steadyMs) const {
    std::size_t low = 0;
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (SteadyMs(middle) < steadyMs) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

} // namespace trend
