#pragma once
// The figures a benchmark program reports: a summary of repeated samples, and one line per
// figure, "FIGURE <key> <value> <unit>", which scripts/bench reads and holds against its target.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct SampleSummary {
    double median = 0.0;
    double p90 = 0.0; // nearest rank: at least 90 % of the samples are at or below it
};

// All zero for no samples.
SampleSummary Summarise(std::vector<double> samples);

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
