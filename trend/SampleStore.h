#pragma once
// The samples the trend window holds, oldest first, at most a fixed number: when full, each new
// sample pushes the oldest out.

#include "trend/Sample.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
    const Sample& operator[](std::size_t i) const { return ring_[Slot(i)]; }
    const Sample& Newest() const { return (*this)[size_ - 1]; }
    // The first sample taken at or after steadyMs on the monotonic clock (Size() when none);
    // samples come in that clock's order.
    std::size_t FirstAtOrAfter(int64_t steadyMs) const;

    // What the plot and the statistics read of sample i, the same as (*this)[i] gives, from
    // arrays of their own: every repaint reads each sample of the span several times, and the
    // samples themselves (texts, wall-clock times, the module's bytes) are several times larger,
    // so reading them was mostly waiting for memory.
    int64_t SteadyMs(std::size_t i) const { return steadyMs_[Slot(i)]; }
    bool Has(std::size_t i, Quantity q) const { return places_[Index(q)][Slot(i)] >= 0; }
    // Only for a value the sample has.
    double Value(std::size_t i, Quantity q) const { return values_[Index(q)][Slot(i)]; }
    int Places(std::size_t i, Quantity q) const { return places_[Index(q)][Slot(i)]; }

private:
    static std::size_t Index(Quantity q) { return static_cast<std::size_t>(q); }
    // Below Size(), first_ + i lies within two laps of the ring, so one subtraction wraps it
    // where a division per sample read was most of a repaint's time.
    std::size_t Slot(std::size_t i) const {
        const std::size_t at = first_ + i;
        return at < ring_.size() ? at : at - ring_.size();
    }
    void Put(std::size_t slot, Sample sample);

    std::vector<Sample> ring_;
    std::vector<int64_t> steadyMs_;             // beside ring_, slot for slot
    std::array<std::vector<double>, 3> values_; // 0 where the sample lacks the value
    std::array<std::vector<int8_t>, 3> places_; // -1 where the sample lacks the value
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};

} // namespace trend
