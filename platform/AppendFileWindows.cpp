/*
 * Appends to a file through one Windows handle and reports failures through errno, as callers on
 * POSIX systems expect. A null handle_ means closed, and the Handle's destructor closes the file.
 * Open notes whether the path led to a character device; Size then answers 0, which makes
 * EndsInsideLine false, and Sync succeeds without flushing.
 */
#include "platform/AppendFile.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <algorithm>
#include <cerrno>

namespace platform {

struct AppendFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool device = false; // NUL, a console: nothing to measure or push to a disk
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
    }
};

namespace {

// Needs to run straight after the failed call, before another system call can replace the last
// error. It returns false so that callers can return it directly.
bool Failed() {
    errno = ErrnoOf(::GetLastError());
    return false;
}

} // namespace

AppendFile::AppendFile() = default;
AppendFile::~AppendFile() = default;
AppendFile::AppendFile(AppendFile&& other) noexcept = default;
AppendFile& AppendFile::operator=(AppendFile&& other) noexcept = default;

bool AppendFile::Open(const std::string& path, FileSharing) {
    Close();
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end, as O_APPEND has it,
    // even with another program appending; others may read and append too.
    const HANDLE file = ::CreateFileW(WideText(path).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failed();
    }
    const DWORD type = ::GetFileType(file);
    // Pipes and handles of unknown type are turned down with EINVAL; disk files and character
    // devices pass.
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
        ::CloseHandle(file);
        errno = EINVAL;
        return false;
    }
    handle_ = std::make_unique<Handle>();
    handle_->file = file;
    handle_->device = type == FILE_TYPE_CHAR;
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
    LARGE_INTEGER length{};
    if (handle_->device) {
        size = 0;
        return true;
    }
    if (!::GetFileSizeEx(handle_->file, &length)) {
        return Failed();
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

bool AppendFile::EndsInsideLine() const {
    std::uint64_t size = 0;
    if (!Size(size) || size == 0) {
        return false;
    }
    // A positioned read; appends are not moved by it.
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: for a size of 4294967297 the last byte is at
    // 4294967296, giving Offset 0 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(size - 1);
    at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
    char last = '\n';
    DWORD got = 0;
    return ::ReadFile(handle_->file, &last, 1, &got, &at) && got == 1 && last != '\n';
}

bool AppendFile::Append(std::string_view bytes) {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so one call is given at most 1 GiB; 3 GiB would go out
        // in at least three writes, and another program's bytes could land between them. Casting
        // the full size instead would turn 4 GiB into 0.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr)) {
            return Failed();
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool AppendFile::Sync() {
    if (!handle_) {
        errno = EBADF;
        return false;
    }
    // Failed is reached only when the flush fails; it sets errno and makes the whole expression
    // false.
    return handle_->device || ::FlushFileBuffers(handle_->file) || Failed();
}

} // namespace platform
