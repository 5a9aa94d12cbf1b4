#pragma once
// Waiting on several inputs at once with a time-out: the simulator's loop over its socket, its
// terminal and its stop event.

#include "platform/Waitable.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class InputWait {
public:
    // Adds an input to wait on; its slot for Ready.
    std::size_t Add(Waitable input);

    // Waits until an input can be read or the time-out has passed (rounded up to the system's
    // step). An interruption by a signal returns with nothing ready. False with error when the
    // wait itself failed.
    bool Wait(std::chrono::microseconds timeout, std::string& error);

    // Whether the input in slot could be read (or has failed, which a read then tells) after the
    // last Wait.
    bool Ready(std::size_t slot) const { return slot < ready_.size() && ready_[slot]; }

private:
    std::vector<Waitable> inputs_;
    std::vector<bool> ready_;
};

} // namespace platform
