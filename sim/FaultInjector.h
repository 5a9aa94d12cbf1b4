#pragma once
// Faults the simulator can put into its answers, so that a driver's handling of each is tested
// against a real peer. Each kind has its own rate: a probability or "every Nth request".

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace sim {

enum class Fault {
    None,
    Drop,          // no answer at all
    Late,          // the answer comes after the driver's time-out
    BadCrc,        // a byte of the answer is damaged, so its CRC does not match
    WrongSequence, // the answer carries another sequence number
    WrongAddress,  // the answer carries another module address
};

const char* FaultName(Fault fault);

// Past the longest wait of our serial drivers for an answer's first byte at any of the module's
// baud rates (272 ms at 600 Bd) and past LKN1418's default UDP time-out, so that a late answer is
// late on every link with its default time-out.
inline constexpr uint32_t kDefaultLateMs = 600;
// Past the longest UDP time-out the tool can give (65535 ms).
inline constexpr uint32_t kLongestLateMs = 70000;

struct FaultRate {
    double probability = 0.0; // 0-1, used when everyNth is 0
    uint32_t everyNth = 0;    // the Nth, 2Nth, ... request addressed to the module
    bool Active() const { return everyNth != 0 || probability > 0.0; }
};

// "0.05" (a probability) or "every:20" (every 20th request); nothing for another text.
std::optional<FaultRate> ParseFaultRate(const std::string& text);

struct FaultOptions {
    FaultRate drop;
    FaultRate late;
    FaultRate badCrc;
    FaultRate wrongSequence;
    FaultRate wrongAddress;
    uint32_t lateMilliseconds = kDefaultLateMs;
    uint64_t seed = 1;
};

// Every kind of fault at the same rate, for soaks.
FaultOptions UniformFaults(const FaultRate& rate);

// Decides, request by request, which fault (if any) the answer gets. When several kinds fall on
// one request, the first in the order of the enumeration wins.
class FaultInjector {
public:
    explicit FaultInjector(const FaultOptions& options = {});
    // Replaces the options; counting and the random sequence start afresh.
    void SetOptions(const FaultOptions& options);
    const FaultOptions& Options() const { return options_; }

    Fault Next();

private:
    bool Falls(const FaultRate& rate);

    FaultOptions options_;
    uint64_t requests_ = 0;
    std::mt19937_64 random_;
};

} // namespace sim
