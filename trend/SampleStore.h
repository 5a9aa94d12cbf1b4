#pragma once
// The samples the trend window holds, oldest first, at most a fixed number: when full, each new
// sample pushes the oldest out.

#include "trend/Sample.h"

#include <cstddef>
#include <vector>

namespace trend {

class SampleStore {
public:
    explicit SampleStore(std::size_t capacity);

    void Add(Sample sample);
    void Clear();

    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return ring_.size(); }
    bool Empty() const { return size_ == 0; }
    // 0 is the oldest sample held.
    const Sample& operator[](std::size_t i) const { return ring_[(first_ + i) % ring_.size()]; }
    const Sample& Newest() const { return (*this)[size_ - 1]; }
    // The first sample taken at or after steadyMs on the monotonic clock (Size() when none);
    // samples come in that clock's order.
    std::size_t FirstAtOrAfter(int64_t steadyMs) const;

private:
    std::vector<Sample> ring_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

} // namespace trend
