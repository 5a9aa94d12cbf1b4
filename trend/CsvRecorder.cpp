#include "trend/CsvRecorder.h"

#include "platform/FileAppend.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace trend {

CsvRecorder::~CsvRecorder() {
    Close();
}

bool CsvRecorder::Open(const std::string& path, const CsvStyle& style, std::string& error) {
    Close();
    platform::FileDescriptor fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.Valid()) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = std::move(fd);
    path_ = path;
    style_ = style;
    if (info.st_size == 0 && !WriteDurably(CsvHeader(style_), error)) {
        Close();
        return false;
    }
    // A recording cut off mid-row (read as well as written to see it): the next row starts on
    // a line of its own, so the torn row stays one bad line and does not swallow the new one.
    if (platform::EndsInsideLine(fd_.Get()) && !WriteDurably("\n", error)) {
        Close();
        return false;
    }
    return true;
}

bool CsvRecorder::Append(const Sample& sample, std::string& error) {
    if (!fd_.Valid()) {
        error = std::strerror(EBADF);
        return false;
    }
    return WriteDurably(CsvRow(sample, style_), error);
}

void CsvRecorder::Close() {
    fd_.Reset();
    path_.clear();
}

bool CsvRecorder::WriteDurably(const std::string& text, std::string& error) {
    if (!platform::WriteAll(fd_.Get(), text)) {
        error = std::strerror(errno);
        return false;
    }
    // On the disk, not just in the page cache: the machine may go down next.
    if (::fdatasync(fd_.Get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace trend
