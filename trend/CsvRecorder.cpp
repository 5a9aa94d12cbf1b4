#include "trend/CsvRecorder.h"

#include <cerrno>
#include <cstring>

#include <utility>

namespace trend {

CsvRecorder::~CsvRecorder() {
    Close();
}

bool CsvRecorder::Open(const std::string& path, const CsvStyle& style, std::string& error) {
    Close();
    platform::AppendFile file;
    std::uint64_t size = 0;
    if (!file.Open(path, platform::FileSharing::Everyone) || !file.Size(size)) {
        error = std::strerror(errno);
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    style_ = style;
    if (size == 0 && !WriteDurably(CsvHeader(style_), error)) {
        Close();
        return false;
    }
    // A recording cut off mid-row (read as well as written to see it): the next row starts on
    // a line of its own, so the torn row stays one bad line and does not swallow the new one.
    if (file_.EndsInsideLine() && !WriteDurably("\n", error)) {
        Close();
        return false;
    }
    return true;
}

bool CsvRecorder::Append(const Sample& sample, std::string& error) {
    if (!file_.IsOpen()) {
        error = std::strerror(EBADF);
        return false;
    }
    return WriteDurably(CsvRow(sample, style_), error);
}

void CsvRecorder::Close() {
    file_.Close();
    path_.clear();
}

bool CsvRecorder::WriteDurably(const std::string& text, std::string& error) {
    if (!file_.Append(text)) {
        error = std::strerror(errno);
        return false;
    }
    // On the disk, not just in the page cache: the machine may go down next.
    if (!file_.Sync()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace trend
