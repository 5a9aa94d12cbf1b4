#pragma once
// Commissioning a line from its plan: the one factory-fresh module on the line found at the
// factory address, given a planned address's whole profile (address and rate included, the one
// write that changes them on purpose), restarted by the person at the cabinet and checked at
// its new address against its profile. Every step is in the journal: the write as any write,
// then the restart awaited and the check at the new address, each an "interrupted" entry before
// and its outcome after, so that a run stopped anywhere leaves the journal's last word saying
// where the module is.
//
// Nothing is written when a module already answers at the chosen address, when more than one
// module answers at the factory address (an answer damaged or cut short, identification texts
// that differ between reads), when the module found already holds a planned address's whole
// profile (it was written and awaits its restart: that one is finished instead), or when the
// journal cannot be written.

#include "config/model/LinkChoice.h"
#include "config/ops/CommissionPlan.h"
#include "links/Session.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace config::ops {

// Where the line is and who writes the journal.
struct CommissionLink {
    model::LinkChoice link;
    uint32_t udpTimeoutMs = 0;
    uint32_t retries = 2;    // repeats of a transaction whose answer was lost or damaged
    std::string journalPath; // empty: the journal cannot be named, nothing is written
    std::string program;     // the journal's program: rt417ctl, rt417
};

// A planned address on the line.
enum class PlannedState {
    Absent,  // no module answers there at the line's rate
    Equal,   // a module answers and holds its profile
    Differs, // a module answers, but its configuration differs from the profile (or is unread)
};

struct PlannedModule {
    uint8_t address = 0;
    PlannedState state = PlannedState::Absent;
    std::string ident; // UTF-8, when a module answers
};

// What the run is doing now; the window's status line and rt417ctl's prompts.
enum class CommissionStep {
    WaitingForModule,  // nothing at the factory address: connect a new module
    ModuleFound,       // a module answers at the factory address (ident)
    AlreadyWritten,    // it holds a planned address's whole profile: finishing it (address)
    Writing,           // writing the profile of address
    Written,           // written, every byte read back
    WaitingForRestart, // restart the module: it takes address and rate at its next start
    Restarted,         // the module answers at its new address (ident)
    Checking,          // reading it back at the new address
};

struct CommissionEvent {
    CommissionStep step;
    uint8_t address = 0; // the planned address in hand (ModuleFound: the factory address)
    std::string ident;   // UTF-8, where one was read
};

enum class CommissionStatus {
    Commissioned, // the module answers at its planned address and rate with its profile
    Different,    // it answers there, but its configuration differs from the profile
    Refused,      // nothing written, for the reason given
    Failed,       // the link or the module failed
    Stopped,      // the caller's wait said stop
    NoModule,     // nothing at the factory address (and not asked to wait)
    NothingLeft,  // every planned address answers already
};

// Where the module in hand is when a run ends.
struct ModulePlace {
    uint8_t address = 0;
    uint8_t baudIndex = 0;
};

struct CommissionOutcome {
    CommissionStatus status = CommissionStatus::Failed;
    std::optional<uint8_t> address; // the planned address in hand
    std::string reason;             // Czech; the refusal or failure
    std::string ident;
    // Where the module in hand is now, and where it will be after its next start, when it was
    // written (or found written) but not yet checked there.
    std::optional<ModulePlace> now;
    std::optional<ModulePlace> afterRestart;
    std::vector<std::string> differing; // Different: the settings' names
};

struct CommissionCallbacks {
    std::function<void(const CommissionEvent&)> told;
    // Waits about the given time before the line is looked at again; false stops the run.
    std::function<bool(std::chrono::milliseconds)> wait;
    // The one command that finishes the module of a planned address, for the journal's entries.
    std::function<std::string(uint8_t address)> finishingCommand;
};

class Commissioner {
public:
    Commissioner(CommissionPlan plan, CommissionLink link);

    const CommissionPlan& Plan() const { return plan_; }

    // Every planned address looked at on the line, its configuration read where one answers.
    std::vector<PlannedModule> Survey();

    // One module. address: the planned address it becomes, else the lowest planned address at
    // which no module answers (the factory address last, since new modules arrive there).
    // waitForModule: when nothing answers at the factory address, wait for a module instead of
    // giving NoModule.
    CommissionOutcome CommissionOne(std::optional<uint8_t> address, bool waitForModule,
                                    const CommissionCallbacks& callbacks);

private:
    struct Probe;
    Probe Identify(uint8_t address, uint8_t baudIndex, uint32_t retries);
    bool ReadAll(model::ProfileValues& values, uint32_t& code);
    std::optional<uint8_t> ChooseAddress(CommissionOutcome& outcome);
    CommissionOutcome Finish(uint8_t address, const std::string& ident,
                             const CommissionCallbacks& callbacks);
    CommissionOutcome CheckAt(uint8_t address, const CommissionCallbacks& callbacks);

    CommissionPlan plan_;
    CommissionLink link_;
    links::Session session_;
};

} // namespace config::ops
