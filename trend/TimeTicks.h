#pragma once
// Ticks of the trend's time axis at round times of the clock, as a person reads a clock: every
// 10, 20 or 30 s, or every 1, 2, 5 or 10 min (15, 30 or 60 min where even those would crowd),
// the finest of these whose labels keep clear of each other.

#include <cstdint>
#include <vector>

namespace trend {

struct TimeTicks {
    int64_t stepMs = 0;
    std::vector<int64_t> atMs; // the ticks from the span's start to its end, both included
};

// The steps tried, finest first.
const std::vector<int64_t>& TimeTickSteps();

// Ticks for the span from startMs to endMs (milliseconds since the epoch) drawn widthPx pixels
// wide, each labelled labelPx wide with at least gapPx between neighbours; round in the local
// time that lies utcOffsetMs ahead of UTC. The coarsest step is taken when none fits.
TimeTicks RoundTimeTicks(int64_t startMs, int64_t endMs, int64_t utcOffsetMs, double widthPx,
                         double labelPx, double gapPx);

} // namespace trend
