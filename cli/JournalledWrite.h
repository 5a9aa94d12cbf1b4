#pragma once
// rt417ctl's side of a write on record in the journal: the journal it names and the entry's
// facts. The write itself, and its entries, are config/ops/RecordedWrites.h's.

#include "cli/Options.h"
#include "cli/Session.h"
#include "config/ops/OnRecord.h"

#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace cli {

// The journal rt417ctl writes to: --journal, else the user's journal (RT417_JOURNAL,
// $XDG_STATE_HOME/rt417, ~/.local/state/rt417).
std::string JournalPath(const Options& options);

// A write of rt417ctl to the session's module, for the journal.
journal::Write CliWrite(const Options& options, const Session& session, std::string operation);

// Tells on err what the journal refused: the "interrupted" entry (nothing written to the
// module) or the final one. false when it refused either.
bool JournalReported(const config::ops::Recorded& recorded, std::ostream& err);

// "--journal FILE", taken by every command.
void AddJournalOption(CLI::App& app, Options& options);

} // namespace cli
