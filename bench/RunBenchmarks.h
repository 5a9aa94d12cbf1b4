#pragma once
// The body of a benchmark program's main(): Google Benchmark's options from the command line,
// every registered benchmark run and reported to the given reporter.

#include <benchmark/benchmark.h>

namespace bench {

// False, with nothing run, when the command line holds an option Google Benchmark does not know.
inline bool RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return false;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

} // namespace bench
