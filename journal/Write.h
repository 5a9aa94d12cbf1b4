#pragma once
// One write to a module in the journal: an "interrupted" entry with what is about to be written
// before the first byte goes out, the final one (same id) after, so that a process killed in
// the middle leaves a journal whose last word on the write says what was in hand.

#include "journal/Entry.h"

#include <string>
#include <vector>

namespace journal {

class Write {
public:
    // entry: program, operation, link, address and identification; the rest is filled here.
    Write(std::string path, Entry entry);

    // false with the reason when the journal cannot be written: then nothing may be written to
    // the module.
    bool Begin(std::vector<Change> planned, std::string& error);
    // done: what reached the module; notWritten: the names of the planned settings that did not.
    bool Finish(Outcome outcome, std::vector<Change> done, const std::string& detail,
                std::string& error, std::vector<std::string> notWritten = {});

    const std::string& Path() const { return path_; }

private:
    bool Append(Outcome outcome, std::vector<Change> changes, const std::string& detail,
                std::vector<std::string> notWritten, std::string& error);

    std::string path_;
    Entry entry_;
};

} // namespace journal
