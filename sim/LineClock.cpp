/*
 * Computes when bytes would finish on a real serial line, keeping for each direction the time at
 * which it becomes free. Received gives the end of a request byte, and Answer takes such an end to
 * schedule the reply.
 */
#include "sim/LineClock.h"

#include <algorithm>

namespace sim {

LineClock::Clock::duration LineClock::ByteTime(uint32_t baud) {
    // Start bit, 8 data bits, stop bit.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(10ULL * 1000000000ULL / std::max<uint32_t>(baud, 1)));
}

LineClock::Clock::time_point LineClock::Received(Clock::time_point seen, uint32_t baud) {
    // Two bytes seen together at 9600 Bd thus end about 1.04 and 2.08 ms later.
    inboundFree_ = std::max(inboundFree_, seen) + ByteTime(baud);
    return inboundFree_;
}

std::vector<LineClock::Clock::time_point> LineClock::Answer(Clock::time_point requestEnd,
                                                            std::size_t count, uint32_t baud,
                                                            Clock::duration delay) {
    const Clock::duration byte = ByteTime(baud);
    Clock::time_point at = std::max(requestEnd + turnaround_ + delay, outboundFree_);
    std::vector<Clock::time_point> times;
    times.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        at += byte;
        times.push_back(at);
    }
    outboundFree_ = at;
    return times;
}

} // namespace sim
