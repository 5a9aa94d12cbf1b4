#include "platform/WholeFile.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

namespace platform {
namespace {

// Owns one file handle and closes it.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&&) = delete;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now and tells whether the close reported no error.
    bool Close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Records why an operation failed, for a caller that asked; always false.
bool Fail(int* error, int why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

int LastErrno() {
    return ErrnoOf(::GetLastError());
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool SetLength(HANDLE file, size_t length) {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// A fresh temporary file beside target, its name in name. When it cannot be made, the last
// error tells why.
Handle CreateTemporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(attempt);
        Handle file(::CreateFileW(WideText(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Valid() || ::GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return Handle();
}

// Overwrites an existing file through itself; used only where no new file may be made beside it.
// The room for the new length is reserved before the first byte changes, so a full disk is found
// while the old content is still whole.
bool RewriteInPlace(const std::string& target, std::string_view bytes) {
    Handle file(::CreateFileW(WideText(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        return false;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) {
        return false;
    }
    if (bytes.size() > static_cast<size_t>(size.QuadPart) && !SetLength(file.Get(), bytes.size())) {
        return false;
    }
    return ::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) &&
           WriteAll(file.Get(), bytes) && ::SetEndOfFile(file.Get()) &&
           ::FlushFileBuffers(file.Get()) && file.Close();
}

} // namespace

// Followed so that the link itself survives a save.
std::string FileBehindLink(const std::string& path) {
    std::error_code error;
    const std::filesystem::path given = std::filesystem::u8path(path);
    if (!std::filesystem::is_symlink(given, error)) {
        return path;
    }
    const std::filesystem::path real = std::filesystem::weakly_canonical(given, error);
    return error ? path : real.u8string();
}

ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    const std::wstring name = WideText(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const int why = LastErrno();
        if (why == ENOENT) {
            return ReadOutcome::Missing;
        }
        Fail(error, why);
        return ReadOutcome::Failed;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        Fail(error, EISDIR);
        return ReadOutcome::Failed;
    }
    const Handle file(::CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const int why = LastErrno();
        if (why == ENOENT) {
            return ReadOutcome::Missing;
        }
        Fail(error, why);
        return ReadOutcome::Failed;
    }
    // A device or pipe in the file's place could hold the caller.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        Fail(error, EINVAL);
        return ReadOutcome::Failed;
    }
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) {
            Fail(error, LastErrno());
            bytes.clear();
            return ReadOutcome::Failed;
        }
        if (got == 0) {
            return ReadOutcome::Read;
        }
        bytes.append(chunk, got);
    }
}

bool ReplaceWholeFile(const std::string& path, std::string_view bytes, int* error) {
    if (path.empty()) {
        return Fail(error, ENOENT);
    }
    const std::string target = FileBehindLink(path);
    const DWORD attributes = ::GetFileAttributesW(WideText(target).c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && LastErrno() != ENOENT) {
        return Fail(error, LastErrno());
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Fail(error, EISDIR);
    }
    // The move below would go around a write protection of the file itself.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(error, EACCES);
    }

    std::string temporary;
    Handle file = CreateTemporary(target, temporary);
    if (!file.Valid()) {
        const int why = LastErrno();
        if (!exists || why != EACCES) {
            return Fail(error, why);
        }
        return RewriteInPlace(target, bytes) || Fail(error, LastErrno());
    }
    bool stored = WriteAll(file.Get(), bytes) && ::FlushFileBuffers(file.Get());
    int why = stored ? 0 : LastErrno();
    if (!file.Close() && stored) {
        stored = false;
        why = LastErrno();
    }
    // Hidden and system attributes of the old file go on with the new one.
    if (stored && exists) {
        ::SetFileAttributesW(WideText(temporary).c_str(),
                             attributes &
                                 (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    }
    if (stored && !::MoveFileExW(WideText(temporary).c_str(), WideText(target).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        stored = false;
        why = LastErrno();
    }
    if (!stored) {
        ::DeleteFileW(WideText(temporary).c_str());
        return Fail(error, why);
    }
    return true;
}

} // namespace platform
