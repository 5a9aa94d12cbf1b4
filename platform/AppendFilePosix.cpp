/*
 * Appends to a file through one POSIX descriptor, held in a Handle that exists only while the file
 * is open. A null handle_ is therefore the closed state, which Size, Append and Sync turn into
 * EBADF. EndsInsideLine builds on Size to find the last byte, and Append leaves the data in the
 * system's cache until Sync is called.
 */
#include "platform/AppendFile.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

struct AppendFile::Handle {
    FileDescriptor fd;
};

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&& other) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&& other) noexcept = default;

bool AppendFile::Open(const std::string& path, FileSharing sharing) {
    Close();
    const mode_t mode = sharing == FileSharing::Group ? 0640 : 0644;
    // O_APPEND makes the system move to the end for each write, whatever other programs have
    // added. The mode counts only when the file is created, and the process's umask may narrow it.
    FileDescriptor fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, mode));
    if (!fd.Valid()) {
        return false;
    }
    handle_ = std::make_unique<Handle>(Handle{std::move(fd)});
    return true;
}

bool AppendFile::IsOpen() const {
    return handle_ != nullptr;
}

void AppendFile::Close() {
    handle_.reset();
}

bool AppendFile::Size(std::uint64_t& size) const {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    struct stat status {};
    if (::fstat(handle_->fd.Get(), &status) != 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool AppendFile::EndsInsideLine() const {
    std::uint64_t size = 0;
    if (!Size(size) || size == 0) {
        return false;
    }
    char last = '\n';
    // Reads at a given offset without moving the file position: with a size of 120 it reads byte
    // 119. A failed read counts as no torn line.
    return ::pread(handle_->fd.Get(), &last, 1, static_cast<off_t>(size - 1)) == 1 && last != '\n';
}

bool AppendFile::Append(std::string_view bytes) {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(handle_->fd.Get(), bytes.data() + done, bytes.size() - done);
        // A signal came before anything was written, so the same bytes are tried again.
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

bool AppendFile::Sync() {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    return ::fdatasync(handle_->fd.Get()) == 0;
}

} // namespace platform
