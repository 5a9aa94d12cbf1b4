#include "journal/Writable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace journal {

namespace {

bool Failed(const std::string& path, const std::string& what, std::string& reason) {
    reason = path + ": " + what;
    return false;
}

} // namespace

bool CanAppend(const std::string& path, std::string& reason) {
    if (path.empty()) {
        return Failed(path, "no path", reason);
    }
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return Failed(path, "is a folder, not a file", reason);
        }
        if (!S_ISREG(status.st_mode) && !S_ISCHR(status.st_mode)) {
            return Failed(path, "is not a regular file", reason);
        }
        if (access(path.c_str(), W_OK) != 0) {
            return Failed(path, std::strerror(errno), reason);
        }
        return true;
    }
    if (errno != ENOENT) {
        return Failed(path, std::strerror(errno), reason);
    }
    // Not there yet: the append creates it, and any missing folders, below the nearest folder
    // that exists.
    std::string folder = path;
    for (;;) {
        const std::size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".")
                 : slash == 0               ? std::string("/")
                                            : folder.substr(0, slash);
        if (stat(folder.c_str(), &status) == 0) {
            break;
        }
        if (errno != ENOENT || folder == "/" || folder == ".") {
            return Failed(folder, std::strerror(errno), reason);
        }
    }
    if (!S_ISDIR(status.st_mode)) {
        return Failed(folder, "is not a folder", reason);
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return Failed(folder, std::strerror(errno), reason);
    }
    return true;
}

} // namespace journal
