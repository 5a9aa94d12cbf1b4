/*
 * Picks a step from the label width, then lays ticks at its multiples in local time and returns
 * them as UTC.
 */
#include "trend/TimeTicks.h"

namespace trend {

const std::vector<int64_t>& TimeTickSteps() {
    static const std::vector<int64_t> steps = {10'000,  20'000,  30'000,  60'000,    120'000,
                                               300'000, 600'000, 900'000, 1'800'000, 3'600'000};
    return steps;
}

namespace {

// The least multiple of step at or after value, for any sign of value.
int64_t CeilToStep(int64_t value, int64_t step) {
    // Division truncates towards zero, so only a quotient that falls short is raised: 25 by 10
    // gives 30, -25 gives -20.
    int64_t q = value / step;
    if (q * step < value) {
        ++q;
    }
    return q * step;
}

} // namespace

TimeTicks RoundTimeTicks(int64_t startMs, int64_t endMs, int64_t utcOffsetMs, double widthPx,
                         double labelPx, double gapPx) {
    TimeTicks ticks;
    if (endMs <= startMs) {
        return ticks;
    }
    const double pxPerMs = widthPx / static_cast<double>(endMs - startMs);
    ticks.stepMs = TimeTickSteps().back();
    for (const int64_t step : TimeTickSteps()) {
        // At 600 px for 600,000 ms, labels needing 55 px pass over 30 s (30 px) and take 60 s (60
        // px).
        if (static_cast<double>(step) * pxPerMs >= labelPx + gapPx) {
            ticks.stepMs = step;
            break;
        }
    }
    for (int64_t local = CeilToStep(startMs + utcOffsetMs, ticks.stepMs);
         local - utcOffsetMs <= endMs; local += ticks.stepMs) {
        ticks.atMs.push_back(local - utcOffsetMs);
    }
    return ticks;
}

} // namespace trend
