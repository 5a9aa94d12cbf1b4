/*
 * Condenses timing samples into medians, quantiles and ranges, and prints them as lines of text.
 * The summarising functions take their samples by value, so sorting leaves the caller's order
 * alone, and empty input gives a default result. ReportOverFloor prints figures only for a ratio
 * whose lower quartile reaches 1.00.
 */
#include "bench/Figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

SampleSummary Summarise(std::vector<double> samples) {
    SampleSummary summary;
    if (samples.empty()) {
        return summary;
    }
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    summary.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    // Nearest rank, counted from 1: 5 samples give ceil(4.5) = 5, so index 4, the greatest.
    const auto rank = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(n)));
    summary.p90 = samples[std::max<size_t>(rank, 1) - 1];
    return summary;
}

namespace {

// The value at quantile q (0-1) of sorted samples, interpolated between neighbours.
double Quantile(const std::vector<double>& sorted, double q) {
    // For 4 samples and q = 0.25 this is 0.75: three quarters of the way from the first value to
    // the second. The samples must not be empty, or size() - 1 would wrap around.
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<size_t>(std::floor(at));
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

} // namespace

Spread SpreadOf(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    std::sort(samples.begin(), samples.end());
    return {Quantile(samples, 0.5), Quantile(samples, 0.25), Quantile(samples, 0.75),
            samples.front(), samples.back()};
}

void PrintSpread(const char* what, const Spread& s, const char* unit) {
    std::printf("%-34s median %7.3f %s  (quartiles %.3f-%.3f, range %.3f-%.3f)\n", what, s.median,
                unit, s.p25, s.p75, s.min, s.max);
}

bool ReportOverFloor(const std::string& key, const Spread& ratio) {
    if (ratio.p75 < 1.0) {
        std::printf("FAULT OF THE BENCHMARK: %s below 1.00; not a result\n", key.c_str());
        return false;
    }
    if (ratio.p25 < 1.0) {
        std::printf("TOO NOISY %s: quartiles %.3f-%.3f straddle 1.00; not a result\n", key.c_str(),
                    ratio.p25, ratio.p75);
        // Noise prints no figure but still returns true; only an upper quartile below 1.00 returns
        // false.
        return true;
    }
    PrintFigure(key, ratio.median, "x");
    PrintFigure(key + "_p25", ratio.p25, "x");
    PrintFigure(key + "_p75", ratio.p75, "x");
    return true;
}

void PrintFigure(const std::string& key, double value, const std::string& unit) {
    std::printf("FIGURE %s %.6g %s\n", key.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

void PrintStep(const char* step, int64_t ns) {
    std::printf("%s %lld\n", step, static_cast<long long>(ns));
    std::fflush(stdout);
}

} // namespace bench
