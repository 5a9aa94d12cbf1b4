/*
 * Answers questions about a path with Windows calls and turns their errors into errno values.
 * KindOf settles device names by spelling before it looks at attributes, while the other checks
 * open something: the file itself for reading or writing, or a short-lived probe file in the
 * folder. Nothing is kept between calls.
 */
#include "platform/FileStatus.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

bool Failed() {
    errno = ErrnoOf(::GetLastError());
    return false;
}

// The reserved device names (NUL, CON, COM1, ...) stand in every folder.
bool IsDeviceName(const std::string& path) {
    // The stem drops folder and extension, so "C:\logs\nul.txt" becomes "NUL" and counts as a
    // device.
    std::string stem = std::filesystem::u8path(path).stem().u8string();
    for (char& c : stem) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "CONIN$" ||
        stem == "CONOUT$") {
        return true;
    }
    // Exactly one digit from 1 to 9 may follow: "COM1" matches, while "COM0" and "COM10" do not.
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

} // namespace

bool KindOf(const std::string& path, FileKind& kind) {
    kind = FileKind::Missing;
    if (IsDeviceName(path)) {
        kind = FileKind::Device;
        return true;
    }
    const DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // An error that maps to ENOENT is a successful answer of Missing. For others Failed sets
        // errno, and kind stays Missing.
        return ErrnoOf(::GetLastError()) == ENOENT || Failed();
    }
    kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory
           : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? FileKind::Device
                                                        : FileKind::Regular;
    return true;
}

FileKind KindOf(const std::string& path) {
    FileKind kind = FileKind::Missing;
    KindOf(path, kind);
    return kind;
}

bool OpensForReading(const std::string& path, bool& regular) {
    regular = false;
    // Sharing reading, writing and deletion lets the check succeed beside programs that have the
    // file open, as far as their own sharing allows.
    const HANDLE file = ::CreateFileW(WideText(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failed();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // The type is tested first, so file information is asked only of a disk handle. When one of
    // these tests fails, the function still returns true, with regular false.
    regular = ::GetFileType(file) == FILE_TYPE_DISK &&
              ::GetFileInformationByHandle(file, &information) &&
              (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(file);
    return true;
}

bool MayWriteFile(const std::string& path) {
    // Opening for writing changes nothing and asks the folder's and file's rights as a save would.
    const HANDLE file = ::CreateFileW(WideText(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failed();
    }
    ::CloseHandle(file);
    return true;
}

bool MayAddFiles(const std::string& folder) {
    // A file made and gone at once: the only sure way to learn what the folder's rights allow.
    const std::wstring probe = (std::filesystem::u8path(folder) /
                                ("rt417-probe-" + std::to_string(::GetCurrentProcessId()) + ".tmp"))
                                   .wstring();
    // CREATE_NEW never touches a file that is already there, and DELETE_ON_CLOSE removes the probe
    // when its handle closes, so no separate delete is needed.
    const HANDLE file =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A probe name already in use, such as rt417-probe-1234.tmp for process 1234, counts as a
        // yes.
        return ::GetLastError() == ERROR_FILE_EXISTS || Failed();
    }
    ::CloseHandle(file);
    return true;
}

} // namespace platform
