/*
 * Answers questions about a path by asking the system afresh each time, keeping nothing between
 * calls. The answers hold only for that moment, so a later open can still fail.
 */
#include "platform/FileStatus.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool KindOf(const std::string& path, FileKind& kind) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        kind = FileKind::Missing;
        // Absence is an answer, so ENOENT gives true; other errors give false and leave errno for
        // the caller.
        return errno == ENOENT;
    }
    kind = S_ISREG(status.st_mode)    ? FileKind::Regular
           : S_ISDIR(status.st_mode)  ? FileKind::Directory
           : S_ISFIFO(status.st_mode) ? FileKind::Fifo
           : S_ISCHR(status.st_mode)  ? FileKind::Device
                                      : FileKind::Other;
    return true;
}

FileKind KindOf(const std::string& path) {
    FileKind kind = FileKind::Missing;
    KindOf(path, kind);
    return kind;
}

bool OpensForReading(const std::string& path, bool& regular) {
    regular = false;
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        return false;
    }
    struct stat info {};
    regular = ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode);
    return true;
}

bool MayWriteFile(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

bool MayAddFiles(const std::string& folder) {
    // Making an entry in a folder takes search permission as well as write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace platform
