#include "sim/StopSignal.h"

#include <fcntl.h>
#include <unistd.h>

namespace sim {

StopSignal::StopSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        read_.Reset(fds[0]);
        write_.Reset(fds[1]);
    }
}

void StopSignal::Raise() {
    const char byte = 1;
    // The pipe stays readable until closed; a full pipe already says the same.
    [[maybe_unused]] const ssize_t written = ::write(write_.Get(), &byte, 1);
}

} // namespace sim
