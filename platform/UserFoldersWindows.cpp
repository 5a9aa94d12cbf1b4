/*
 * Supplies the Windows side of the user folders through the shell and file calls, turning their
 * failures into errno values so that callers handle both systems alike.
 */
#include "platform/UserFolders.h"

#include "platform/FileStatus.h"
#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cerrno>
#include <filesystem>

namespace platform {

BaseFolderRule ConfigFolderRule() {
    return {"APPDATA", "AppData/Roaming"};
}

BaseFolderRule StateFolderRule() {
    return {"LOCALAPPDATA", "AppData/Local"};
}

const char* HomeVariable() {
    return "USERPROFILE";
}

std::string AccountHome() {
    PWSTR path = nullptr;
    const HRESULT result =
        ::SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &path);
    // The text is copied out before the shell's buffer is freed; the buffer must be freed whether
    // or not the call succeeded.
    const std::string home = SUCCEEDED(result) && path != nullptr ? Utf8Text(path) : std::string();
    ::CoTaskMemFree(path);
    return home;
}

bool MakeDirectories(const std::string& directory) {
    const std::filesystem::path whole = std::filesystem::u8path(directory);
    // "C:\" and "\\server\share\" are there or not; only the folders below are made.
    std::filesystem::path step = whole.root_path();
    for (const std::filesystem::path& part : whole.relative_path()) {
        step /= part;
        if (!::CreateDirectoryW(step.wstring().c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = ErrnoOf(::GetLastError());
            return false;
        }
    }
    // ERROR_ALREADY_EXISTS also comes for a file of that name, so the whole path is checked to be
    // a folder.
    const DWORD attributes = ::GetFileAttributesW(whole.wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool ProtectedProgramFolder(const std::string& directory) {
    // errno is read straight after MayAddFiles, before another call can change it. Only a refusal
    // counts: a folder that fails for another reason, such as being missing, is not protected.
    return !MayAddFiles(directory) && (errno == EACCES || errno == EROFS);
}

} // namespace platform
