#pragma once
// The choices the trend window offers and the bound they set on the samples it holds.

#include <array>
#include <cstddef>
#include <cstdint>

namespace trend {

// Poll intervals in milliseconds, fastest first; the default is 500 ms.
constexpr std::array<int, 5> kIntervalsMs = {100, 200, 500, 1000, 5000};
constexpr std::size_t kDefaultInterval = 2;

// Spans of time shown, in milliseconds; the default is 10 min.
constexpr std::array<int64_t, 3> kSpansMs = {60'000, 600'000, 3'600'000};
constexpr std::size_t kDefaultSpan = 1;

// The longest span at the fastest interval: the most samples the window ever holds.
constexpr std::size_t kSampleCapacity =
    static_cast<std::size_t>(kSpansMs.back() / kIntervalsMs.front());

} // namespace trend
