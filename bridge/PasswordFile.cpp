#include "bridge/PasswordFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bridge {

namespace {

constexpr std::size_t kMaxBytes = 4096;

} // namespace

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    password.clear();
    // The checks look at the file that is then read (fstat of the open descriptor), so the file
    // cannot be swapped between them. O_NONBLOCK keeps a FIFO from blocking the open.
    const platform::FileDescriptor fd(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string bytes;
    bool ok = false;
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path + ": not a regular file";
    } else if ((info.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        error = path + ": readable or writable by others; allow its owner (and group) only, "
                       "e.g. chmod 600";
    } else {
        bytes.resize(kMaxBytes);
        const ssize_t got = ::read(fd.Get(), bytes.data(), bytes.size());
        if (got < 0) {
            error = path + ": " + std::strerror(errno);
        } else {
            bytes.resize(static_cast<std::size_t>(got));
            password = bytes.substr(0, bytes.find_first_of("\r\n"));
            ok = !password.empty();
            if (!ok) {
                error = path + ": holds no password on its first line";
            }
        }
    }
    std::fill(bytes.begin(), bytes.end(), '\0');
    return ok;
}

} // namespace bridge
