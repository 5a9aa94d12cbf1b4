#pragma once
// A write of a program to the module of a record's link, on record in the journal: the entry
// named from the record, and the write run between the "interrupted" entry and the final one.

#include "data/ProgramData.h"
#include "journal/Write.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace journal {

// The program name of the desktop tool's entries.
inline constexpr const char* kToolProgram = "rt417";

// An entry of program for a write to the module at address over the record's link: the link as
// rt417ctl writes it ("lan:127.0.0.1:5000"), the record's identification text.
Entry EntryFor(const data::TData& record, uint8_t address, std::string program,
               std::string operation);

// The desktop tool's write, to the user's journal (RT417_JOURNAL, $XDG_STATE_HOME/rt417,
// ~/.local/state/rt417), looked up at every write.
Write ToolWrite(const data::TData& record, uint8_t address, std::string operation);

// What a write gives its journal when it is over.
struct Sent {
    Outcome outcome = Outcome::Failed;
    std::vector<Change> done; // the settings that reached the module
    std::string detail;       // the failure as the window showed it; empty after success
};

struct Recorded {
    // false: the "interrupted" entry could not be written, and nothing was sent.
    bool begun = false;
    // The final entry is in the journal.
    bool finished = false;
    std::string path;
    std::string error; // why the journal could not be written; empty when it could
};

// Appends the "interrupted" entry with planned, runs send only when it is written, then appends
// send's final entry.
Recorded RunOnRecord(Write& write, std::vector<Change> planned, const std::function<Sent()>& send);

} // namespace journal
