/*
 * Checks a file's last byte for a torn line and writes whole buffers, on a descriptor that the
 * caller opens and keeps.
 */
#include "platform/FileAppend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool EndsInsideLine(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size == 0) {
        return false;
    }
    char last = '\n';
    // Reads the last byte without moving the descriptor's position, so a later write is not
    // displaced.
    return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Starts after the bytes already taken: if 40 of 100 went out, the next call offers the
        // other 60.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform
