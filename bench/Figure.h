#pragma once
// The figures a benchmark program reports: a summary of repeated samples, and one line per
// figure, "FIGURE <key> <value> <unit>", which scripts/bench reads and holds against its target.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct SampleSummary {
    double median = 0.0;
    double p90 = 0.0; // nearest rank: at least 90 % of the samples are at or below it
};

// All zero for no samples.
SampleSummary Summarise(std::vector<double> samples);

// Median, quartiles and range of samples, interpolated between neighbours; at least one sample.
struct Spread {
    double median = 0.0, p25 = 0.0, p75 = 0.0, min = 0.0, max = 0.0;
};
Spread SpreadOf(std::vector<double> samples);

// "<what> median <m> <unit>  (quartiles <p25>-<p75>, range <min>-<max>)"
void PrintSpread(const char* what, const Spread& spread, const char* unit);

// A ratio to a floor (the least the platform does for the same job) as a figure with its
// quartiles, "<key>", "<key>_p25" and "<key>_p75". Never as a result when its quartiles straddle
// 1.00 ("TOO NOISY <key>": noise decided it) or lie below it ("FAULT OF THE BENCHMARK": the two
// sides were not measured alike); false for the latter.
bool ReportOverFloor(const std::string& key, const Spread& ratio);

void PrintFigure(const std::string& key, double value, const std::string& unit);

// A step of a timed run and when it happened, "<STEP> <monotonic ns>", written at once.
void PrintStep(const char* step, int64_t ns);

// Nanoseconds on the monotonic clock, which every process of this machine shares, so that a
// time taken in one process can be subtracted from a time taken in another.
inline int64_t MonotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace bench
