/*
 * Keeps one time per benchmark name while the usual console output goes on. ReportRuns fills the
 * map as results come in, so Nanoseconds is meant to be asked after the run.
 */
#include "bench/RatioReporter.h"

#include <unistd.h>

namespace bench {

RatioReporter::RatioReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred || run.iterations == 0) {
            continue;
        }
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        if (aggregate && run.aggregate_name != "min") {
            continue;
        }
        const std::string name = run.benchmark_name();
        // The adjusted time is in the run's own unit: 2.5 us becomes 2.5 * 1e9 / 1e6 = 2500 ns.
        const double ns = run.GetAdjustedRealTime() *
                          benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                          benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The fastest repetition, when there are several, replaces the single ones.
        const std::string key = aggregate ? name.substr(0, name.rfind("_min")) : name;
        if (aggregate || times_.count(key) == 0 || ns < times_[key]) {
            times_[key] = ns;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Nanoseconds(const std::string& prefix) const {
    // Keys are in sorted order, so of several matches the first wins: "Read" finds "Read/16"
    // before "Read/8".
    for (const auto& [name, ns] : times_) {
        if (name.compare(0, prefix.size(), prefix) == 0) {
            return ns;
        }
    }
    return 0.0;
}

} // namespace bench
