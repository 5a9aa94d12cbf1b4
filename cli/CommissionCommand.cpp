// commission DIR: the factory-fresh module on the line given its planned address and profile,
// restarted by the person at the cabinet and checked there; with --loop, module after module.
// What to do now and the steps go to standard error, a line per module and the summary to
// standard output.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/StopSignals.h"
#include "config/model/BaudTable.h"
#include "config/ops/Commissioning.h"

#include <filesystem>

namespace cli {

namespace {

using config::ops::CommissionStatus;
using config::ops::CommissionStep;

std::string Rate(uint8_t baudIndex) {
    return std::to_string(config::model::BaudRateFromIndex(baudIndex)) + " Bd";
}

// Worded to follow "na": address 5 at 19200 Bd reads "adrese 5 (19200 Bd)". std::to_string
// promotes the uint8_t to an integer, so the address comes out as digits.
std::string Place(uint8_t address, uint8_t baudIndex) {
    return "adrese " + std::to_string(address) + " (" + Rate(baudIndex) + ")";
}

// The one command that finishes the module of a planned address: it finds it at the factory
// address awaiting its restart, or at its new address awaiting its check.
std::string FinishingCommand(const Options& options, const config::model::LinkChoice& link,
                             uint32_t udpTimeout, uint8_t address) {
    // The result is meant to be copied into a shell, so it must repeat the choices of this run
    // that decide where the module is looked for.
    const CommissionOptions& c = options.commission;
    std::string command = "rt417ctl --link " + config::model::LinkChoiceText(link);
    // The UDP timeout is added for a LAN link alone.
    if (link.kind == data::kLinkLan) {
        command += " --timeout " + std::to_string(udpTimeout);
    }
    if (!options.journal.empty()) {
        command += " --journal " + options.journal;
    }
    // The planned address ties the command to the one module in hand. --loop is left out, because
    // the command line refuses it together with --address.
    command += " commission " + c.folder + " --address " + std::to_string(address);
    // Repeated only if the user gave it; otherwise the new run takes the rate from the plan again,
    // as this one did.
    if (c.lineBaudIndex) {
        command +=
            " --line-baud " + std::to_string(config::model::BaudRateFromIndex(*c.lineBaudIndex));
    }
    if (c.factoryAddress != config::ops::kFactoryAddress) {
        command += " --factory-address " + std::to_string(c.factoryAddress);
    }
    if (c.factoryBaudIndex != config::ops::kFactoryBaudIndex) {
        command += " --factory-baud " +
                   std::to_string(config::model::BaudRateFromIndex(c.factoryBaudIndex));
    }
    return command;
}

// The person's prompts and the steps, each told once while it lasts.
class Teller {
public:
    Teller(const config::ops::CommissionPlan& plan, std::ostream& err,
           std::function<std::string(uint8_t)> finishing)
        : plan_(plan), err_(err), finishing_(std::move(finishing)) {}

    void operator()(const config::ops::CommissionEvent& event) {
        // A step reported many times in a row for one address is printed once. It is printed again
        // if another step or address came in between.
        if (event.step == last_ && event.address == lastAddress_) {
            return;
        }
        last_ = event.step;
        lastAddress_ = event.address;
        // Looked up with find, since an address the plan does not hold must give an empty file
        // name here and not an exception.
        const auto planned = plan_.files.find(event.address);
        const std::string file = planned == plan_.files.end()
                                     ? std::string()
                                     : std::filesystem::path(planned->second).filename().string();
        switch (event.step) {
        case CommissionStep::WaitingForModule:
            // Names the factory address and rate, because a new module is looked for there and
            // nowhere else at this step.
            err_ << "Připojte nový modul: sám na "
                 << Place(plan_.factoryAddress, plan_.factoryBaudIndex) << " (Ctrl+C skončí)\n";
            break;
        case CommissionStep::ModuleFound:
            err_ << "Modul na " << Place(plan_.factoryAddress, plan_.factoryBaudIndex) << ": "
                 << event.ident << '\n';
            break;
        case CommissionStep::AlreadyWritten:
            err_ << "Modul už má zapsaný profil " << file << " a čeká na restart: dokončuji jej\n";
            break;
        case CommissionStep::Writing:
            // The addresses are cast because a stream writes a uint8_t as a character: address 65
            // would come out as "A".
            err_ << "Zapisuji profil " << file << ": adresa " << unsigned(plan_.factoryAddress)
                 << " -> " << unsigned(event.address) << ", rychlost "
                 << Rate(plan_.factoryBaudIndex) << " -> " << Rate(plan_.lineBaudIndex) << '\n';
            break;
        case CommissionStep::Written:
            err_ << "Zapsáno, každý bajt ověřen čtením; nová adresa a rychlost platí od "
                    "příštího startu modulu.\n";
            break;
        case CommissionStep::WaitingForRestart:
            // Both places are told, as the module moves from one to the other at its restart. The
            // finishing command is given now, while the run can still be interrupted during the
            // wait.
            err_ << "Restartujte modul (vypněte a zapněte jej): je na "
                 << Place(plan_.factoryAddress, plan_.factoryBaudIndex) << ", po startu na "
                 << Place(event.address, plan_.lineBaudIndex)
                 << ". Přerušený běh dokončí: " << finishing_(event.address) << '\n';
            break;
        case CommissionStep::Restarted:
            err_ << "Modul odpovídá na " << Place(event.address, plan_.lineBaudIndex) << ": "
                 << event.ident << '\n';
            break;
        case CommissionStep::Checking:
            err_ << "Kontroluji modul na " << Place(event.address, plan_.lineBaudIndex)
                 << " proti profilu " << file << '\n';
            break;
        }
        // A person waits for these prompts, so they must not stay in a buffer when err is a file
        // or a pipe.
        err_.flush();
    }

    // A new module starts its story afresh.
    void Reset() { last_.reset(); }

private:
    // The plan and the stream are held by reference and must outlive the teller. In RunCommission
    // they do, as the plan is declared before it.
    const config::ops::CommissionPlan& plan_;
    std::ostream& err_;
    std::function<std::string(uint8_t)> finishing_;
    // Empty before the first event and after Reset. An empty optional equals no step, so the next
    // event is told whatever lastAddress_ still holds.
    std::optional<CommissionStep> last_;
    uint8_t lastAddress_ = 0;
};

// One line per module on out.
void PrintModule(std::ostream& out, const config::ops::CommissionOutcome& outcome,
                 const config::ops::CommissionPlan& plan) {
    // An outcome can come without a planned address, for example when the run failed before one
    // was settled; the line then shows "?".
    const std::string address = outcome.address ? std::to_string(*outcome.address) : "?";
    out << "modul " << address << ": ";
    switch (outcome.status) {
    case CommissionStatus::Commissioned:
        // A commissioned outcome must carry an address that is in the plan: it is dereferenced
        // here, and at() throws for one that is not.
        out << "uveden do provozu na " << Place(*outcome.address, plan.lineBaudIndex)
            << ", shoduje se s profilem " << plan.files.at(*outcome.address)
            << (outcome.ident.empty() ? "" : " (" + outcome.ident + ")") << '\n';
        break;
    case CommissionStatus::Different:
        out << "liší se od profilu: " << outcome.reason << '\n';
        break;
    // Used by the --loop run, which prints a line for failures too. The single run passes only
    // Commissioned and Different and sends other reasons to err.
    default:
        out << outcome.reason << '\n';
        break;
    }
    out.flush();
}

// Where the module in hand is and the command that finishes it, after a stop or a failure.
void TellWhere(std::ostream& err, const config::ops::CommissionOutcome& outcome,
               const std::function<std::string(uint8_t)>& finishing) {
    // Without a known present place or a planned address there is nothing to point to and no
    // command to offer.
    if (!outcome.now || !outcome.address) {
        return;
    }
    err << "rt417ctl: modul je na " << Place(outcome.now->address, outcome.now->baudIndex);
    // The place after the restart is added when the address will change; otherwise the present one
    // is enough to find the module.
    if (outcome.afterRestart && outcome.afterRestart->address != outcome.now->address) {
        err << ", po restartu bude na "
            << Place(outcome.afterRestart->address, outcome.afterRestart->baudIndex);
    }
    err << "\nrt417ctl: dokončí: " << finishing(*outcome.address) << '\n';
}

// A module that differs from its profile counts as failed, like the statuses not named here, so
// success means that the module was commissioned.
int StatusOf(CommissionStatus status) {
    switch (status) {
    case CommissionStatus::Commissioned:
        return kExitOk;
    case CommissionStatus::Stopped:
        return kExitInterrupted;
    default:
        return kExitFailed;
    }
}

} // namespace

int RunCommission(const Options& options, const data::TData& record, std::ostream& out,
                  std::ostream& err) {
    const CommissionOptions& c = options.commission;
    config::ops::CommissionPlan plan;
    std::string error;
    std::vector<std::string> warnings;
    // The whole plan is read before the link is opened: a bad profile sends nothing.
    if (!config::ops::ReadCommissionPlan(c.folder, c.lineBaudIndex, plan, error, warnings)) {
        err << "rt417ctl: " << error << '\n';
        return kExitUsage;
    }
    for (const std::string& warning : warnings) {
        err << "rt417ctl: varování: " << warning << '\n';
    }
    // ReadCommissionPlan is not given the factory values, so they are put into the plan here,
    // before the teller and the commissioner use it.
    plan.factoryAddress = c.factoryAddress;
    plan.factoryBaudIndex = c.factoryBaudIndex;
    // An address given by the user must have its profile in the folder. This too is settled before
    // anything is sent.
    if (options.link.address && plan.profiles.count(*options.link.address) == 0) {
        err << "rt417ctl: --address " << unsigned(*options.link.address) << ": v plánu " << c.folder
            << " chybí " << unsigned(*options.link.address) << ".profile\n";
        return kExitUsage;
    }
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    if (!link) {
        err << "rt417ctl: rozhraní není známo\n";
        return kExitUsage;
    }
    config::ops::CommissionLink where;
    where.link = *link;
    where.udpTimeoutMs = record.UdpTimeout;
    where.retries = options.link.retries;
    where.journalPath = JournalPath(options);
    where.program = "rt417ctl";

    // The teller, the callbacks and TellWhere share this one function, so the command offered is
    // the same wherever a run ends. It refers to locals and parameters of RunCommission and must
    // not outlive them.
    const auto finishing = [&](uint8_t address) {
        return FinishingCommand(options, *link, record.UdpTimeout, address);
    };
    StopSignals stop;
    config::ops::CommissionCallbacks callbacks;
    Teller teller(plan, err, finishing);
    // Wrapped in a lambda that holds a reference: a std::function made from the teller itself
    // would keep its own copy, and the Reset in the loop below would not reach it.
    callbacks.told = [&teller](const config::ops::CommissionEvent& event) { teller(event); };
    callbacks.wait = [&stop](std::chrono::milliseconds time) {
        // The span becomes a deadline on the steady clock, so a change of the system time does not
        // stretch or shorten the wait. Waiting on stop lets a signal end it early.
        return stop.WaitUntil(std::chrono::steady_clock::now() + time);
    };
    callbacks.finishingCommand = finishing;
    config::ops::Commissioner commissioner(plan, where);

    if (!c.loop) {
        const config::ops::CommissionOutcome outcome =
            commissioner.CommissionOne(options.link.address, false, callbacks);
        // A verdict on the module goes to standard output; a stop or a failure goes to standard
        // error with its reason.
        if (outcome.status == CommissionStatus::Commissioned ||
            outcome.status == CommissionStatus::Different) {
            PrintModule(out, outcome, plan);
        } else if (outcome.status == CommissionStatus::Stopped) {
            err << "rt417ctl: přerušeno: " << outcome.reason << '\n';
        } else {
            err << "rt417ctl: " << outcome.reason << '\n';
        }
        if (outcome.status != CommissionStatus::Commissioned) {
            TellWhere(err, outcome, finishing);
        }
        return StatusOf(outcome.status);
    }

    int commissioned = 0;
    int status = kExitOk;
    // Ends when nothing is left, at a stop signal, or at the first module that was not
    // commissioned. The loop is left with break in each case, so the summary below is still
    // printed.
    while (true) {
        // Without this, a first event equal to the last one told for the module before would be
        // swallowed.
        teller.Reset();
        // No address is asked for, as --loop excludes --address, so the choice among the planned
        // ones is left to the commissioner.
        const config::ops::CommissionOutcome outcome =
            commissioner.CommissionOne(std::nullopt, true, callbacks);
        if (outcome.status == CommissionStatus::NothingLeft) {
            break;
        }
        if (outcome.status == CommissionStatus::Stopped) {
            err << "rt417ctl: přerušeno: " << outcome.reason << '\n';
            TellWhere(err, outcome, finishing);
            status = kExitInterrupted;
            break;
        }
        PrintModule(out, outcome, plan);
        if (outcome.status != CommissionStatus::Commissioned) {
            TellWhere(err, outcome, finishing);
            status = kExitFailed;
            break;
        }
        ++commissioned;
    }
    // The summary: every planned address as the line has it now.
    int equal = 0;
    std::string absent;
    std::string differs;
    // The survey also runs after a stop or a failure, so the summary covers modules commissioned
    // in earlier runs.
    for (const config::ops::PlannedModule& m : commissioner.Survey()) {
        switch (m.state) {
        case config::ops::PlannedState::Equal:
            ++equal;
            break;
        case config::ops::PlannedState::Absent:
            absent += (absent.empty() ? "" : ", ") + std::to_string(m.address);
            break;
        case config::ops::PlannedState::Differs:
            differs += (differs.empty() ? "" : ", ") + std::to_string(m.address);
            break;
        }
    }
    // The first number counts this run and the second the whole plan, so they can differ: 2
    // commissioned now and 3 of 4 answering means one was finished before.
    out << "Souhrn: uvedeno do provozu " << commissioned << ", se svým profilem odpovídá " << equal
        << " z " << plan.profiles.size() << " plánovaných adres"
        << (differs.empty() ? "" : "; liší se: " + differs)
        << (absent.empty() ? "" : "; neodpovídá: " + absent) << '\n';
    // A loop that ended by itself still fails if an address is absent or differs: 3 of 4 gives
    // kExitFailed. An interruption or an earlier failure keeps its own status.
    if (status == kExitOk && equal != static_cast<int>(plan.profiles.size())) {
        status = kExitFailed;
    }
    return status;
}

} // namespace cli
