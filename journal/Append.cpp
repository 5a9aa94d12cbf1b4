#include "journal/Append.h"

#include "platform/AppendFile.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace journal {

namespace {

std::string Reason(const std::string& step) {
    return step + ": " + std::strerror(errno);
}

} // namespace

bool Append(const std::string& path, const Entry& entry, std::string& error) {
    if (path.empty()) {
        error = "no journal path";
        return false;
    }
    const std::string folder = std::filesystem::u8path(path).parent_path().u8string();
    if (!folder.empty() && !platform::MakeDirectories(folder)) {
        error = Reason("mkdir " + folder);
        return false;
    }
    // Read as well as written: the last byte tells whether a crash tore the last line.
    platform::AppendFile file;
    if (!file.Open(path, platform::FileSharing::Group)) {
        error = Reason("open");
        return false;
    }
    std::string line = ToJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    if (file.EndsInsideLine()) {
        line.insert(line.begin(), '\n');
    }
    // One write: another program appending at the same time cannot interleave inside the line.
    if (!file.Append(line)) {
        error = Reason("write");
        return false;
    }
    if (!file.Sync()) {
        error = Reason("fdatasync");
        return false;
    }
    return true;
}

} // namespace journal
