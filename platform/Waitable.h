#pragma once
// What InputWait waits on: an input of one of platform's own classes (a socket, a stop event, a
// terminal), as the system names it. Only InputWait looks inside.

#include <cstdint>

namespace platform {

struct Waitable {
    std::intptr_t native = -1; // -1: nothing to wait on
};

} // namespace platform
