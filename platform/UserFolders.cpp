/*
 * Chooses a base folder from a variable's value or, failing that, from the first usable home,
 * working on strings alone without looking at the disk.
 */
#include "platform/UserFolders.h"

#include <filesystem>

namespace platform {

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && std::filesystem::u8path(path).is_absolute();
}

} // namespace

std::string BaseDirectory(const std::string& value, const std::vector<std::string>& homes,
                          const std::string& fallback) {
    if (IsAbsolute(value)) {
        return value;
    }
    for (const std::string& home : homes) {
        if (IsAbsolute(home)) {
            // Rules write the fallback with forward slashes; make_preferred turns them into
            // backslashes on Windows.
            return (std::filesystem::u8path(home) / std::filesystem::u8path(fallback))
                .make_preferred()
                .u8string();
        }
    }
    return {};
}

} // namespace platform
