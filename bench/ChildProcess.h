#pragma once
// Runs one program as a child process and times it on the monotonic clock: from just before it
// is started to the moment its standard output and error close, which is when it exits.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool exited = false; // ended by itself within the limit (else it was killed, or never ran)
    int exitCode = -1;   // its exit code when it exited normally, else -1
    int64_t startNs = 0; // monotonic, just before it was started
    int64_t endNs = 0;   // monotonic, when its standard output and error closed
    std::string output;  // what it wrote to its standard output and error, interleaved
    std::string error;   // why it did not run or did not end, when it did not
    long peakRssKb = 0;  // its peak resident memory, once it has ended

    bool Succeeded() const { return exited && exitCode == 0; }
};

// Starts program with args (argv[0] is program) in an environment of this process's own with
// the NAME=value entries of environment set over it. A child that has not ended when limit has
// passed is killed.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, std::chrono::milliseconds limit);

} // namespace bench
