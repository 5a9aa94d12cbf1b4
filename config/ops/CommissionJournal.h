#pragma once
// One step of a commissioning in the journal, as any write is kept: an "interrupted" entry
// before the step, saying where the module is and what finishes it, and the step's outcome
// after (same id). The detail of the first entry is the story a stopped run leaves behind.

#include "journal/Entry.h"

#include <string>
#include <vector>

namespace config::ops {

class CommissionJournalStep {
public:
    // entry: program, operation, link, address and identification; the rest is filled here.
    CommissionJournalStep(std::string path, journal::Entry entry);
    // false with the reason when the journal cannot be written.
    bool Begin(std::vector<journal::Change> planned, const std::string& detail, std::string& error);
    bool Finish(journal::Outcome outcome, std::vector<journal::Change> done,
                const std::string& detail, std::string& error);

private:
    std::string path_;
    journal::Entry entry_;
};

} // namespace config::ops
