#include "platform/WholeFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    off_t offset = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        offset += written;
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& directory) {
    const FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        ::fsync(dir.Get()); // best effort: the rename has happened either way
    }
}

// A fresh temporary file beside target, its name in name. When it cannot be made, errno tells
// why.
FileDescriptor CreateTemporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Valid() || errno != EEXIST) {
            return fd;
        }
    }
    return FileDescriptor();
}

// Overwrites an existing file through itself; used only where no new file may be made beside it.
// The room for the new length is reserved before the first byte changes, so a full disk is found
// while the old content is still whole.
bool RewriteInPlace(const std::string& target, std::string_view bytes) {
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        return false;
    }
    if (!bytes.empty()) {
        const int reserved = ::posix_fallocate(fd.Get(), 0, static_cast<off_t>(bytes.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            errno = reserved;
            return false;
        }
    }
    return WriteAll(fd.Get(), bytes) &&
           ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.Get()) == 0 &&
           fd.Close();
}

// Records why an operation failed, for a caller that asked; always false.
bool Fail(int* error, int why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

int NotARegularFile(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

// Whether this process may change the file; errno says why not. Root passes every permission
// check, yet a file with no write permission for anyone was protected on purpose.
bool MayWrite(const std::string& path, const struct stat& info) {
    if (::geteuid() == 0) {
        errno = EACCES;
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    }
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

// Followed so that the link itself survives a save.
std::string FileBehindLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (real) {
        return real.get();
    }
    // A link to a file not made yet: its target, link by link, as the kernel would follow them
    // (at most 40). A loop leaves the path as given.
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current.string();
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) {
            return path;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return path;
}

ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    // Non-blocking so that a FIFO in the file's place cannot hold the caller.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        if (errno == ENOENT) {
            return ReadOutcome::Missing;
        }
        Fail(error, errno);
        return ReadOutcome::Failed;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        Fail(error, errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(error, NotARegularFile(info));
        return ReadOutcome::Failed;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(error, errno);
            bytes.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            return ReadOutcome::Read;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, int* error) {
    if (path.empty()) {
        return Fail(error, ENOENT);
    }
    const std::string target = FileBehindLink(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return Fail(error, errno); // a loop of links, a folder that may not be searched, ...
    }
    if (exists && !S_ISREG(old.st_mode)) {
        return Fail(error, NotARegularFile(old));
    }
    // The rename below would go around a write protection of the file itself.
    if (exists && !MayWrite(target, old)) {
        return Fail(error, errno);
    }

    std::string temporary;
    FileDescriptor fd = CreateTemporary(target, temporary);
    if (!fd.Valid()) {
        const int why = errno;
        const bool directoryRefuses = why == EACCES || why == EPERM;
        if (!exists || !directoryRefuses) {
            return Fail(error, why);
        }
        return RewriteInPlace(target, bytes) || Fail(error, errno);
    }
    bool stored = WriteAll(fd.Get(), bytes);
    if (stored && exists) {
        // The new file takes the old one's mode and, where allowed, its owner.
        stored = ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may hand a file to another owner; the content matters more.
        }
    }
    stored = stored && ::fsync(fd.Get()) == 0;
    int why = stored ? 0 : errno;
    if (!fd.Close() && stored) {
        stored = false;
        why = errno;
    }
    if (stored && ::rename(temporary.c_str(), target.c_str()) != 0) {
        stored = false;
        why = errno;
    }
    if (!stored) {
        ::unlink(temporary.c_str());
        return Fail(error, why);
    }
    SyncDirectory(DirectoryOf(target));
    return true;
}

} // namespace platform
