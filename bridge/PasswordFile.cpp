/*
 * Turns each outcome of the platform's private file read into either a password or an error that
 * names the path.
 */
#include "bridge/PasswordFile.h"

#include "platform/ServicePosix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bridge {

namespace {

constexpr std::size_t kMaxBytes = 4096;

} // namespace

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    // Cleared first, so a refused read cannot leave an earlier password with the caller.
    password.clear();
    std::string bytes;
    bool ok = false;
    switch (platform::ReadPrivateFile(path, kMaxBytes, bytes)) {
    case platform::PrivateFileRead::Unopened:
    case platform::PrivateFileRead::Unread:
        error = path + ": " + std::strerror(errno);
        break;
    case platform::PrivateFileRead::NotRegular:
        error = path + ": not a regular file";
        break;
    case platform::PrivateFileRead::OpenToOthers:
        error = path + ": readable or writable by others; allow its owner (and group) only, "
                       "e.g. chmod 600";
        break;
    case platform::PrivateFileRead::Read:
        // Cuts at the first CR or LF: "abc\r\nxyz" gives "abc". Without a line end the whole
        // content counts, and a leading blank line gives an empty password, refused below.
        password = bytes.substr(0, bytes.find_first_of("\r\n"));
        ok = !password.empty();
        if (!ok) {
            error = path + ": holds no password on its first line";
        }
        break;
    }
    std::fill(bytes.begin(), bytes.end(), '\0');
    return ok;
}

} // namespace bridge
