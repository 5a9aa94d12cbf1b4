/*
 * Writes log lines to the stream given at construction, with a prefix that depends on the journal
 * flag, and tests whether standard error is the journal's stream.
 */
#include "bridge/LogSink.h"

#include "platform/ServicePosix.h"

#include <cstdio>
#include <cstdlib>

namespace bridge {

void LogSink::Write(LogLevel level, const std::string& line) {
    const char* prefix = "rt417-bridge: ";
    if (journal_) {
        prefix = level == LogLevel::Error ? "<3>" : level == LogLevel::Warning ? "<4>" : "<6>";
    }
    // Held over the whole insertion, so lines written by two threads cannot mix.
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << prefix << line << std::endl;
}

bool JournalIsStderr() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (stream == nullptr) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // Both numbers must parse: "8:1234" yields 2, "8" only 1.
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) {
        return false;
    }
    return platform::StandardErrorIsStream(device, inode);
}

} // namespace bridge
