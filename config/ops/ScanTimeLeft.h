#pragma once
// How long a scan has left, from what its attempts took so far: at a rate already tried, the
// mean of its attempts; at a rate not yet tried on a serial line, the part that did not depend
// on the rate plus that rate's own line time (a silent address costs some 16 byte times); over the
// LAN converter, where no frame carries the rate, every rate alike.

#include "config/ops/ModuleScan.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace config::ops {

class ScanTimeLeft {
public:
    using Clock = std::chrono::steady_clock;

    explicit ScanTimeLeft(const ScanRequest& request);

    // Before each attempt, as ScanCallbacks::attempt is called, with the time then.
    void Attempt(uint8_t baudIndex, Clock::time_point now);

    // The time left from the attempt last reported on (that one included); nothing until one
    // attempt has ended.
    std::optional<std::chrono::seconds> Left() const;

private:
    Clock::duration Estimate(uint8_t baudIndex) const;

    std::vector<uint8_t> baudIndexes_;
    int addresses_ = 0;
    bool serial_ = true;
    std::array<Clock::duration, 256> spent_{};
    std::array<int, 256> ended_{};
    std::optional<uint8_t> current_;
    std::size_t currentPlace_ = 0; // the current rate's place in baudIndexes_
    int doneAtCurrent_ = 0;        // attempts begun at the current rate
    Clock::time_point last_{};
};

} // namespace config::ops
