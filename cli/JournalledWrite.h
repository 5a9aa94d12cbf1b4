#pragma once
// A write of rt417ctl on record in the journal: an "interrupted" entry before the first byte goes
// out, the final one after, so that a process killed in the middle leaves a journal whose last
// line says what was in hand.

#include "cli/Options.h"
#include "cli/Session.h"
#include "config/model/Profile.h"
#include "config/model/Settings.h"
#include "journal/Write.h"

#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// A setting by its profile name, its values in the profile's JSON form.
journal::Change SettingChange(const config::model::Setting& setting, uint32_t before,
                              uint32_t after);

// Those of settings whose values differ between before and after.
std::vector<journal::Change>
SettingChanges(const std::vector<const config::model::Setting*>& settings,
               const config::model::ProfileValues& before,
               const config::model::ProfileValues& after);

// The journal rt417ctl writes to: --journal, else the user's journal (RT417_JOURNAL,
// $XDG_STATE_HOME/rt417, ~/.local/state/rt417).
std::string JournalPath(const Options& options);

class JournalledWrite {
public:
    JournalledWrite(const Options& options, const Session& session, std::string operation);

    // Appends the "interrupted" entry with what is about to be written. false, reported on err,
    // when the journal cannot be written: then nothing may be written to the module.
    bool Begin(std::vector<journal::Change> planned, std::ostream& err);
    // Appends the final entry with what was written. false, reported on err, when the journal
    // cannot be written.
    bool Finish(journal::Outcome outcome, std::vector<journal::Change> done,
                const std::string& detail, std::ostream& err);

private:
    bool Reported(bool written, const std::string& error, std::ostream& err,
                  const char* consequence) const;

    journal::Write write_;
};

// "--journal FILE", taken by every command.
void AddJournalOption(CLI::App& app, Options& options);

} // namespace cli
