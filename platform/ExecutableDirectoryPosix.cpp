/*
 * Reads the program's path from the /proc/self/exe link, enlarging the buffer until the path fits,
 * and cuts off the file name.
 */
#include "platform/ExecutableDirectory.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string ExecutableDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        // readlink neither reports a cut nor adds a zero, so only a result shorter than the buffer
        // is surely whole.
        if (static_cast<size_t>(length) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<size_t>(length));
            const size_t slash = path.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            // "/opt/rt/tool" has its last slash at 7 and gives "/opt/rt"; "/tool" gives "/", not
            // an empty string.
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        // The link may have been cut short: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
