#pragma once
// A serial line's own time on a pseudo-terminal, which moves bytes at once: every byte takes 10
// bit times at the line's rate in each direction, and the module starts its answer a turnaround
// after the request's last byte. The simulator then sends each answer byte when a real line
// would have delivered it.

#include <chrono>
#include <cstdint>
#include <vector>

namespace sim {

class LineClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit LineClock(std::chrono::microseconds turnaround) : turnaround_(turnaround) {}

    // One byte from the driver, read at `seen`: the time its last bit arrives on the line, which
    // is busy with the bytes before it.
    Clock::time_point Received(Clock::time_point seen, uint32_t baud);

    // The times by which each of `count` answer bytes has reached the driver, the first starting
    // a turnaround (and `delay`) after the request's end and never before the line is free.
    std::vector<Clock::time_point> Answer(Clock::time_point requestEnd, std::size_t count,
                                          uint32_t baud, Clock::duration delay = {});

    static Clock::duration ByteTime(uint32_t baud);

private:
    std::chrono::microseconds turnaround_;
    Clock::time_point inboundFree_{};
    Clock::time_point outboundFree_{};
};

} // namespace sim
