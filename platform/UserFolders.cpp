#include "platform/UserFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

} // namespace

std::string BaseDirectory(const std::string& value, const std::vector<std::string>& homes,
                          const std::string& fallback) {
    if (IsAbsolute(value)) {
        return value;
    }
    for (const std::string& home : homes) {
        if (IsAbsolute(home)) {
            return (std::filesystem::path(home) / fallback).string();
        }
    }
    return {};
}

bool MakeDirectories(const std::string& directory) {
    std::filesystem::path step;
    for (const std::filesystem::path& part : std::filesystem::path(directory)) {
        step /= part;
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace platform
