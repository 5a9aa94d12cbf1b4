#pragma once
// A write of a program on record in the journal: the entry named from the record or the link,
// and the write run between the "interrupted" entry and the final one. The writes of
// config/ops/RecordedWrites.h stand on it; a program never appends an entry itself.

#include "data/ProgramData.h"
#include "journal/Write.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace config::ops {

// The program name of the desktop tool's entries.
inline constexpr const char* kToolProgram = "rt417";

// An entry of program for a write to the module at address over the record's link: the link as
// rt417ctl writes it ("lan:127.0.0.1:5000"), the identification text (the record's when ident
// is not given) with its zero bytes as blanks.
journal::Entry EntryFor(const data::TData& record, uint8_t address, std::string program,
                        std::string operation);
journal::Entry EntryFor(std::string link, uint8_t address, std::string ident, std::string program,
                        std::string operation);

// The desktop tool's write, to the user's journal (RT417_JOURNAL, $XDG_STATE_HOME/rt417,
// ~/.local/state/rt417), looked up at every write.
journal::Write ToolWrite(const data::TData& record, uint8_t address, std::string operation);

// What a write gives its journal when it is over.
struct Sent {
    journal::Outcome outcome = journal::Outcome::Failed;
    std::vector<journal::Change> done; // the settings that reached the module
    std::string detail;                // the failure as the program showed it; empty after success
    std::vector<std::string> notWritten; // the settings planned that did not reach it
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
// send's final entry. Without a write (a bridge told of no journal) send runs unrecorded.
Recorded RunOnRecord(journal::Write* write, std::vector<journal::Change> planned,
                     const std::function<Sent()>& send);

} // namespace config::ops
