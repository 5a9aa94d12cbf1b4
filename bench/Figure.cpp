#include "bench/Figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

SampleSummary Summarise(std::vector<double> samples) {
    SampleSummary summary;
    if (samples.empty()) {
        return summary;
    }
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    summary.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    const auto rank = static_cast<size_t>(std::ceil(0.9 * static_cast<double>(n)));
    summary.p90 = samples[std::max<size_t>(rank, 1) - 1];
    return summary;
}

void PrintFigure(const std::string& key, double value, const std::string& unit) {
    std::printf("FIGURE %s %.6g %s\n", key.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

void PrintStep(const char* step, int64_t ns) {
    std::printf("%s %lld\n", step, static_cast<long long>(ns));
    std::fflush(stdout);
}
