#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {

BaseFolderRule ConfigFolderRule() {
    return {"XDG_CONFIG_HOME", ".config"};
}

BaseFolderRule StateFolderRule() {
    return {"XDG_STATE_HOME", ".local/state"};
}

const char* HomeVariable() {
    return "HOME";
}

std::string AccountHome() {
    // sysconf gives -1 when there is no fixed limit; the buffer then starts at 1024 bytes and
    // doubles on ERANGE until it reaches 1 MiB.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found != nullptr && found->pw_dir != nullptr
                   ? std::string(found->pw_dir)
                   : std::string();
    }
}

bool MakeDirectories(const std::string& directory) {
    std::filesystem::path step;
    for (const std::filesystem::path& part : std::filesystem::path(directory)) {
        step /= part;
        // EEXIST is normal for the upper parts, such as "/" and "/home". A plain file gives it as
        // well, hence the check after the loop.
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        // is_directory reports through error, not errno, so errno is set here for the caller.
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool ProtectedProgramFolder(const std::string&) {
    return false;
}

} // namespace platform
