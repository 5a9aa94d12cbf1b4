/*
 * Sends a service's notification datagrams, recognises a given stream on standard error by its
 * device and inode, and reads a file only after checking its type and mode on the open descriptor.
 * The functions share no state and can be called in any order.
 */
#include "platform/ServicePosix.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

std::size_t LongestNotifySocketPath() {
    // One byte is kept back for the terminating zero of a path in the file system.
    return sizeof(sockaddr_un::sun_path) - 1;
}

bool SendToNotifySocket(const std::string& path, const std::string& message) {
    if (path.empty() || path.size() > LongestNotifySocketPath()) {
        return false;
    }
    const FileDescriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // The length counts only the address bytes in use: "/run/x" gives the offset plus 6 and 1 more
    // for its zero, while "@abc" gives the offset plus 4, since each counted byte is part of an
    // abstract name.
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (path[0] == '@') {
        address.sun_path[0] = '\0'; // abstract: no terminating zero counted
    } else {
        ++length;
    }
    const ssize_t sent = ::sendto(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    return sent == static_cast<ssize_t>(message.size());
}

bool StandardErrorIsStream(unsigned long long device, unsigned long long inode) {
    struct stat info {};
    return ::fstat(STDERR_FILENO, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

PrivateFileRead ReadPrivateFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        return PrivateFileRead::Unopened;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return PrivateFileRead::NotRegular;
    }
    if ((info.st_mode & (S_IROTH | S_IWOTH)) != 0) {
        return PrivateFileRead::OpenToOthers;
    }
    // One read fills at most maxBytes, so a longer file is cut there without an error; the resize
    // below then shrinks bytes to what came.
    bytes.resize(maxBytes);
    const ssize_t got = ::read(fd.Get(), bytes.data(), bytes.size());
    if (got < 0) {
        // clear alone would leave the old contents in the string's memory, so they are overwritten
        // first.
        std::fill(bytes.begin(), bytes.end(), '\0');
        bytes.clear();
        return PrivateFileRead::Unread;
    }
    bytes.resize(static_cast<std::size_t>(got));
    return PrivateFileRead::Read;
}

} // namespace platform
