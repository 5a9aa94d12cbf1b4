/*
 * Writes trace text through the C runtime's descriptor call.
 */
#include "drivers/core/FrameTrace.h"

#include <io.h>

#include <climits>

namespace drivers {

void WriteTrace(int fd, const std::string& text) {
    // _write takes an unsigned count, so longer text is skipped whole.
    if (text.size() <= UINT_MAX) {
        const int written = ::_write(fd, text.data(), static_cast<unsigned>(text.size()));
        static_cast<void>(written);
    }
}

} // namespace drivers
