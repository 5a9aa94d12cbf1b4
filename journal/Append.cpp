#include "journal/Append.h"

#include "platform/FileAppend.h"
#include "platform/FileDescriptor.h"
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <unistd.h>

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
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !platform::MakeDirectories(folder)) {
        error = Reason("mkdir " + folder);
        return false;
    }
    // Read as well as written: the last byte tells whether a crash tore the last line.
    const platform::FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0640));
    if (!fd.Valid()) {
        error = Reason("open");
        return false;
    }
    std::string line = ToJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    if (platform::EndsInsideLine(fd.Get())) {
        line.insert(line.begin(), '\n');
    }
    // One write: another program appending at the same time cannot interleave inside the line.
    if (!platform::WriteAll(fd.Get(), line)) {
        error = Reason("write");
        return false;
    }
    if (::fdatasync(fd.Get()) != 0) {
        error = Reason("fdatasync");
        return false;
    }
    return true;
}

} // namespace journal
