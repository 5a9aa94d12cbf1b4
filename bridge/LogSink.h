#pragma once
// Where the service's log lines go: standard error, one line each, "rt417-bridge: " first. When
// standard error is the journal (systemd says so in JOURNAL_STREAM), each line starts with the
// syslog priority instead ("<3>" error, "<4>" warning, "<6>" information), so that
// `journalctl -p err` finds the errors.

#include "bridge/Log.h"

#include <mutex>
#include <ostream>

namespace bridge {

class LogSink {
public:
    // journal: prefix priorities (see JournalIsStderr).
    LogSink(std::ostream& out, bool journal) : out_(out), journal_(journal) {}

    void Write(LogLevel level, const std::string& line);
    LogHandler Handler() {
        return [this](LogLevel level, const std::string& line) { Write(level, line); };
    }

private:
    std::mutex mutex_;
    std::ostream& out_;
    bool journal_;
};

// Whether standard error is the stream JOURNAL_STREAM names ("device:inode").
bool JournalIsStderr();

} // namespace bridge
