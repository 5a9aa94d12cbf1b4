/*
 * Estimates a scan's remaining time from the gaps between its attempts. Attempt charges the time
 * since the previous call to the rate used then; Estimate turns those sums into a cost per
 * address, and Left multiplies it by the addresses still to come. Calls to Attempt must follow the
 * order of the request's rates.
 */
#include "config/ops/ScanTimeLeft.h"

#include "config/model/BaudTable.h"
#include "data/LinkKinds.h"

#include <algorithm>

namespace config::ops {

namespace {

// A silent address on a serial line: the request, the first answer byte and the few byte
// times of margin the driver waits, 10 bits each.
ScanTimeLeft::Clock::duration LineTime(uint8_t baudIndex) {
    // At 9600 Bd these 160 bits take about 16.7 ms.
    const double bits = 16.0 * 10.0;
    return std::chrono::duration_cast<ScanTimeLeft::Clock::duration>(
        std::chrono::duration<double>(bits / model::BaudRateFromIndex(baudIndex)));
}

} // namespace

ScanTimeLeft::ScanTimeLeft(const ScanRequest& request)
    : baudIndexes_(request.baudIndexes),
      addresses_(request.firstAddress <= request.lastAddress
                     ? request.lastAddress - request.firstAddress + 1
                     : 0),
      serial_(request.kind != data::kLinkLan) {}

void ScanTimeLeft::Attempt(uint8_t baudIndex, Clock::time_point now) {
    if (current_) {
        spent_[*current_] += now - last_;
        ++ended_[*current_];
    }
    if (!current_ || *current_ != baudIndex) {
        // The search starts at the current place, so a rate listed again later is found at its
        // later position.
        const auto place = std::find(baudIndexes_.begin() +
                                         static_cast<std::ptrdiff_t>(current_ ? currentPlace_ : 0),
                                     baudIndexes_.end(), baudIndex);
        currentPlace_ = static_cast<std::size_t>(place - baudIndexes_.begin());
        doneAtCurrent_ = 0;
    }
    current_ = baudIndex;
    ++doneAtCurrent_;
    last_ = now;
}

ScanTimeLeft::Clock::duration ScanTimeLeft::Estimate(uint8_t baudIndex) const {
    if (ended_[baudIndex] > 0) {
        return spent_[baudIndex] / ended_[baudIndex];
    }
    // The rate's own part apart, what the rates tried cost on average.
    Clock::duration fixed{};
    int rates = 0;
    for (std::size_t i = 0; i < ended_.size(); ++i) {
        if (ended_[i] > 0) {
            const Clock::duration mean = spent_[i] / ended_[i];
            const Clock::duration line =
                serial_ ? LineTime(static_cast<uint8_t>(i)) : Clock::duration::zero();
            // A mean of 50 ms at 9600 Bd leaves about 33.3 ms apart from the line; at 19200 Bd,
            // with 8.3 ms of line time, the estimate is then about 41.7 ms. The floor of zero
            // keeps a mean below the line time from lowering the others.
            fixed += std::max(mean - line, Clock::duration::zero());
            ++rates;
        }
    }
    fixed /= std::max(rates, 1);
    return fixed + (serial_ ? LineTime(baudIndex) : Clock::duration::zero());
}

std::optional<std::chrono::seconds> ScanTimeLeft::Left() const {
    if (!current_ || std::all_of(ended_.begin(), ended_.end(), [](int n) { return n == 0; })) {
        return std::nullopt;
    }
    // The attempt under way counts as still to come: with 31 addresses and the third begun, 31 - 3
    // + 1 = 29 remain.
    Clock::duration left = Estimate(*current_) * (addresses_ - doneAtCurrent_ + 1);
    for (std::size_t i = currentPlace_ + 1; i < baudIndexes_.size(); ++i) {
        left += Estimate(baudIndexes_[i]) * addresses_;
    }
    return std::chrono::round<std::chrono::seconds>(left);
}

} // namespace config::ops
