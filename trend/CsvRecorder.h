#pragma once
// Recording samples to a CSV file as they come: each row is appended and pushed to the disk
// before Append returns, so a recording survives a crash of the tool or of the machine up to its
// last row. A file that is new or empty gets the header first; rows go after what an existing
// file holds, on a line of their own when a crash tore its last row.

#include "platform/AppendFile.h"
#include "trend/CsvFormat.h"
#include "trend/Sample.h"

#include <string>

namespace trend {

class CsvRecorder {
public:
    CsvRecorder() = default;
    ~CsvRecorder();
    CsvRecorder(const CsvRecorder&) = delete;
    CsvRecorder& operator=(const CsvRecorder&) = delete;

    // Closes a recording already open first. False with the system's reason on failure.
    bool Open(const std::string& path, const CsvStyle& style, std::string& error);
    // False with the system's reason when the row could not be written whole or synced; the
    // file stays open (the caller decides whether to go on).
    bool Append(const Sample& sample, std::string& error);
    void Close();

    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& Path() const { return path_; }

private:
    bool WriteDurably(const std::string& text, std::string& error);

    platform::AppendFile file_;
    std::string path_;
    CsvStyle style_;
};

} // namespace trend
