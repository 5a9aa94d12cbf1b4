#pragma once
// A point in time a wait must not pass, on the steady clock.

#include <chrono>

namespace drivers {

class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::microseconds fromNow) : end_(Clock::now() + fromNow) {}

    bool Passed() const { return Clock::now() >= end_; }

    // Time left, 0 once past.
    std::chrono::microseconds Remaining() const { return Until(end_); }

    // Whole milliseconds left, rounded up so a wait never ends before the deadline; 0 once past.
    int RemainingMs() const { return MsUntil(end_); }

    static int MsUntil(Clock::time_point when) {
        const auto left = when - Clock::now();
        if (left <= Clock::duration::zero()) {
            return 0;
        }
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }

    // Time left until `when`, 0 once past.
    static std::chrono::microseconds Until(Clock::time_point when) {
        const auto left = when - Clock::now();
        return left <= Clock::duration::zero() ? std::chrono::microseconds::zero()
                                               : std::chrono::ceil<std::chrono::microseconds>(left);
    }

    Clock::time_point End() const { return end_; }

private:
    Clock::time_point end_;
};

} // namespace drivers
