/*
 * Passes the trace text to the descriptor in one write, ignoring the result.
 */
#include "drivers/core/FrameTrace.h"

#include <unistd.h>

namespace drivers {

void WriteTrace(int fd, const std::string& text) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    static_cast<void>(written);
}

} // namespace drivers
