#pragma once
// Console output of Google Benchmark, remembering each benchmark's real time per iteration so
// that ratios between them can be printed after the run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that output kept in a file stays plain text.
    RatioReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // Real time per iteration in nanoseconds of the benchmark whose name starts with prefix
    // (its fastest repetition when repeated), or 0 when it did not run.
    double Nanoseconds(const std::string& prefix) const;

private:
    std::map<std::string, double> times_;
};

} // namespace bench
