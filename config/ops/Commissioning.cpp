/*
 * Takes one new module from the factory address to its planned place: find it, make sure it is
 * alone, write its profile, await the restart and compare the result. CommissionOne runs the first
 * half and hands over to Finish, which waits for the module at its new place and ends in CheckAt.
 * All of them share one session, which stays on the place last identified, so an Identify must
 * come before each read or write. Work cut short is picked up by recognising a profile already
 * held, and the write, the restart and the check are each journalled before they start.
 */
#include "config/ops/Commissioning.h"

#include "config/model/BaudTable.h"
#include "config/model/HeldValues.h"
#include "config/model/SettingJson.h"
#include "config/model/TransferPlan.h"
#include "config/ops/CommissionJournal.h"
#include "config/ops/ConnectRequest.h"
#include "config/ops/GroupTransfer.h"
#include "platform/Win1250.h"

#include <filesystem>

namespace config::ops {

namespace {

// The drivers' codes for no answer within the time-out and an answer that failed its checks.
constexpr uint32_t kNoAnswer = 11;
constexpr uint32_t kBrokenAnswer = 12;
// How often the line is looked at while a person connects or restarts a module.
constexpr auto kLookInterval = std::chrono::milliseconds(250);

// The setting must be an element of the table itself, not a copy, for the pointer difference to be
// its index.
std::size_t IndexOf(const model::Setting* setting) {
    return static_cast<std::size_t>(setting - model::Settings().data());
}

std::string Place(uint8_t address, uint8_t baudIndex) {
    return "adrese " + std::to_string(address) + " (" +
           std::to_string(model::BaudRateFromIndex(baudIndex)) + " Bd)";
}

// NUL characters become spaces. The first identification and the later readings both pass through
// here, so their texts can be compared directly.
std::string IdentText(const std::string& bytes) {
    std::string text = platform::Win1250ToUtf8(bytes);
    for (char& c : text) {
        c = c == '\0' ? ' ' : c;
    }
    return text;
}

std::vector<journal::Change> Changes(const model::ProfileValues& before,
                                     const model::ProfileValues& after) {
    std::vector<journal::Change> changes;
    // Only settings that differ are listed, each with its old value and then its new one; equal
    // sets give an empty list.
    for (const model::Setting* setting : model::Differing(before, after)) {
        const std::size_t i = IndexOf(setting);
        changes.push_back({setting->name, model::SettingValueAsJson(*setting, before[i]),
                           model::SettingValueAsJson(*setting, after[i])});
    }
    return changes;
}

std::string Names(const std::vector<const model::Setting*>& settings) {
    std::string names;
    for (const model::Setting* setting : settings) {
        names += (names.empty() ? "" : ", ") + std::string(setting->name);
    }
    return names;
}

// Each step sent again while its answer was lost (and, when allowed, damaged), up to retries.
TransferCallbacks Retrying(uint32_t retries, bool damagedToo) {
    // Shared by both callbacks and by their copies, so the count outlives this function and a
    // finished step resets the same counter that retry raises.
    auto used = std::make_shared<uint32_t>(0);
    TransferCallbacks callbacks;
    callbacks.retry = [used, retries, damagedToo](uint32_t code) {
        const bool repeatable = code == kNoAnswer || (damagedToo && code == kBrokenAnswer);
        // With retries = 2 a step's first two lost answers return true and the third returns
        // false. Giving up also clears the count, so it does not carry over to later use.
        if (!repeatable || *used >= retries) {
            *used = 0;
            return false;
        }
        ++*used;
        return true;
    };
    callbacks.stepDone = [used](std::size_t) { *used = 0; };
    return callbacks;
}

constexpr const char* kSeveral =
    ": na tovární adrese nejspíš odpovídá více modulů najednou. Nic nezapsáno; připojte nové "
    "moduly po jednom.";

} // namespace

// What one Identify found. Silence, a damaged answer and a link that could not be set up are kept
// apart because callers treat them differently: silence can mean a free address, damage means
// something is there, and a failed link says nothing about the address.
struct Commissioner::Probe {
    uint32_t code = 0;
    std::string text;     // the failure's text
    std::string ident;    // UTF-8, on success
    bool damaged = false; // an answer came damaged
    bool linkFailed = false;
    bool Ok() const { return code == 0; }
};

Commissioner::Commissioner(CommissionPlan plan, CommissionLink link)
    : plan_(std::move(plan)), link_(std::move(link)) {}

// A damaged answer ends the probe at once: where two modules answer, a repeat may get through
// and hide them.
Commissioner::Probe Commissioner::Identify(uint8_t address, uint8_t baudIndex, uint32_t retries) {
    links::ConnectRequest request = ConnectRequestFor(link_.link, link_.udpTimeoutMs, baudIndex);
    request.address = address;
    Probe probe;
    // Only silence is repeated: with retries = 2 there are at most three attempts, and any other
    // result returns at once.
    for (uint32_t attempt = 0;; ++attempt) {
        const links::ConnectResult result = links::ConnectAndIdentify(session_, request);
        probe.code = result.result.code;
        probe.text = result.result.text;
        if (result.Ok()) {
            probe.ident = IdentText(result.identBytes);
            return probe;
        }
        // Failing before the identify step means the connection itself was not set up, so the
        // module was not asked and a repeat is not tried.
        if (result.step != links::ConnectStep::Identify) {
            probe.linkFailed = true;
            probe.text = "Chyba inicializace připojení - " + probe.text;
            return probe;
        }
        probe.damaged = probe.code == kBrokenAnswer;
        if (probe.code != kNoAnswer || attempt >= retries) {
            return probe;
        }
    }
}

// Reads from the place the session was last identified at. Lost answers are repeated but damaged
// ones are not, for they may betray a second module. On failure values stays untouched and code
// tells why; code may be 0 even then, so the return value decides.
bool Commissioner::ReadAll(model::ProfileValues& values, uint32_t& code) {
    data::ConfigImage image = data::DefaultImage();
    const TransferResult result = ReadGroup(session_.Target(), model::WholeConfigurationPlan(),
                                            image, Retrying(link_.retries, false));
    code = result.code;
    if (!result.Ok()) {
        return false;
    }
    values = model::ProfileValuesOf(image);
    return true;
}

std::vector<PlannedModule> Commissioner::Survey() {
    std::vector<PlannedModule> modules;
    for (const auto& [address, profile] : plan_.profiles) {
        PlannedModule planned;
        planned.address = address;
        const Probe probe = Identify(address, plan_.lineBaudIndex, link_.retries);
        // A damaged answer still shows that the address is occupied. It is reported as Differs
        // with an empty ident, and no read is tried.
        if (probe.Ok() || probe.damaged) {
            planned.ident = probe.ident;
            model::ProfileValues values{};
            uint32_t code = 0;
            // The order matters: the configuration is read only after a good identification and
            // compared only after a full read. A failed read therefore also counts as Differs.
            planned.state = probe.Ok() && ReadAll(values, code) && plan_.Equal(address, values)
                                ? PlannedState::Equal
                                : PlannedState::Differs;
        }
        modules.push_back(planned);
    }
    return modules;
}

// The factory address comes last: a module given it stays where every new module arrives.
std::optional<uint8_t> Commissioner::ChooseAddress(CommissionOutcome& outcome) {
    // Addresses are tried in ascending order and the first silent one wins. With 1, 2 and 3
    // planned, factory address 1 and a module answering at 2, the choice is 3; address 1 is given
    // only when both 2 and 3 are taken.
    for (const auto& [address, profile] : plan_.profiles) {
        if (address == plan_.factoryAddress) {
            continue;
        }
        const Probe probe = Identify(address, plan_.lineBaudIndex, link_.retries);
        if (probe.linkFailed) {
            outcome.status = CommissionStatus::Failed;
            outcome.reason = probe.text;
            return std::nullopt;
        }
        // A damaged answer counts as taken, since giving out that address would put two modules on
        // it.
        if (!probe.Ok() && !probe.damaged) {
            return address;
        }
    }
    if (plan_.profiles.count(plan_.factoryAddress) != 0) {
        // Returned without a probe, because the module to be commissioned is itself expected to
        // answer there.
        return plan_.factoryAddress;
    }
    outcome.status = CommissionStatus::NothingLeft;
    outcome.reason = "Na každé plánované adrese už odpovídá modul.";
    return std::nullopt;
}

// Runs the checks from the least to the most binding and writes nothing until all have passed. An
// empty address lets ChooseAddress pick one. The outcome tells a refusal, where the state of the
// line or plan forbids the work, from a failure of the link, the write or the journal.
CommissionOutcome Commissioner::CommissionOne(std::optional<uint8_t> address, bool waitForModule,
                                              const CommissionCallbacks& callbacks) {
    const auto told = [&](CommissionStep step, uint8_t at, const std::string& ident) {
        if (callbacks.told) {
            callbacks.told({step, at, ident});
        }
    };
    CommissionOutcome outcome;
    // Later lookups use at() on the target, so an address outside the plan has to stop here.
    if (address && plan_.profiles.count(*address) == 0) {
        outcome.status = CommissionStatus::Refused;
        outcome.reason = "Adresa " + std::to_string(*address) + " není v plánu (chybí " +
                         std::to_string(*address) + ".profile).";
        return outcome;
    }
    // Kept apart from address, which must go on telling whether the caller named a place; the
    // search for an already restarted module depends on that.
    std::optional<uint8_t> target = address;
    if (!target) {
        target = ChooseAddress(outcome);
        if (!target) {
            return outcome;
        }
    }
    const std::string factory = Place(plan_.factoryAddress, plan_.factoryBaudIndex);

    // The one module at the factory address.
    Probe found;
    while (true) {
        // Leaves the session on the factory address, where the identification and configuration
        // reads below are sent.
        found = Identify(plan_.factoryAddress, plan_.factoryBaudIndex, link_.retries);
        if (found.damaged) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason = "Odpověď na " + factory + " přišla poškozená" + kSeveral;
            return outcome;
        }
        if (found.linkFailed) {
            outcome.status = CommissionStatus::Failed;
            outcome.reason = found.text;
            return outcome;
        }
        if (found.Ok()) {
            break;
        }
        // Without waiting, one look decides, though that look already includes the retries for
        // lost answers.
        if (!waitForModule) {
            // A module restarted by an earlier run that stopped before its check.
            if (address && *address != plan_.factoryAddress &&
                Identify(*address, plan_.lineBaudIndex, link_.retries).Ok()) {
                // The module has moved and needs no write, only the comparison that the earlier
                // run did not reach.
                return CheckAt(*address, callbacks);
            }
            outcome.status = CommissionStatus::NoModule;
            outcome.reason = "Na " + factory + " neodpovídá žádný modul.";
            return outcome;
        }
        told(CommissionStep::WaitingForModule, *target, "");
        // A missing wait callback counts as a request to stop, so the loop cannot spin without a
        // pause.
        if (!callbacks.wait || !callbacks.wait(kLookInterval)) {
            outcome.status = CommissionStatus::Stopped;
            outcome.reason = "Zastaveno při čekání na nový modul; nic nezapsáno.";
            return outcome;
        }
    }
    outcome.ident = found.ident;
    told(CommissionStep::ModuleFound, plan_.factoryAddress, found.ident);
    // Two modules that answer alike would pass one read: their texts, read again, must agree
    // and every answer must arrive whole.
    for (int read = 0; read < 2; ++read) {
        std::string bytes;
        // Together with the first identification this makes three texts that must be equal.
        const uint32_t code = links::ReadIdentBytes(session_.Target(), bytes);
        // No repeat here: the module has just answered, so silence now is taken as a sign of
        // several modules, as damage is. Other codes are reported as failures of the link.
        if (code == kNoAnswer || code == kBrokenAnswer) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason =
                "Identifikace na " + factory + " přišla poškozená nebo neúplná" + kSeveral;
            return outcome;
        }
        if (code != 0) {
            outcome.status = CommissionStatus::Failed;
            outcome.reason = session_.Outcome(code).text;
            return outcome;
        }
        if (IdentText(bytes) != found.ident) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason = "Identifikace na " + factory + " se mezi čteními liší (\"" +
                             found.ident + "\", \"" + IdentText(bytes) + "\")" + kSeveral;
            return outcome;
        }
    }
    model::ProfileValues before{};
    uint32_t code = 0;
    // The values are needed twice: to recognise a profile that is already held, and as the old
    // values in the journal.
    if (!ReadAll(before, code)) {
        outcome.status = code == kBrokenAnswer || code == kNoAnswer || code == 0
                             ? CommissionStatus::Refused
                             : CommissionStatus::Failed;
        outcome.reason = code == kBrokenAnswer || code == kNoAnswer
                             ? "Konfigurace na " + factory + " přišla poškozená" + kSeveral
                             : session_.Outcome(code).text;
        return outcome;
    }

    // Written by an earlier run that stopped before the restart: that one is finished.
    if (const std::optional<uint8_t> held = plan_.HeldProfile(before)) {
        // The profile in the module wins over the requested target. If address 7 was asked for but
        // the module holds the profile of 5, the run goes on with 5 and does not overwrite it.
        outcome.address = *held;
        // With the same address and rate there is no move left to await, so this module is in its
        // final place and blocks the factory address for new ones.
        if (*held == plan_.factoryAddress && plan_.lineBaudIndex == plan_.factoryBaudIndex) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason = "Modul na " + factory + " už má profil " + plan_.files[*held] +
                             " a je uveden do provozu; nový modul by sdílel jeho adresu. Nic "
                             "nezapsáno.";
            return outcome;
        }
        told(CommissionStep::AlreadyWritten, *held, found.ident);
        // Once restarted, the module would share this place with whatever answers there now, so
        // the place must be silent before the wait begins.
        const Probe there = Identify(*held, plan_.lineBaudIndex, link_.retries);
        if (there.Ok() || there.damaged) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason =
                "Modul na " + factory + " už má profil " + plan_.files[*held] + ", ale na " +
                Place(*held, plan_.lineBaudIndex) + " už odpovídá jiný modul" +
                (there.ident.empty() ? "" : " (" + there.ident + ")") + ". Nic nezapsáno.";
            return outcome;
        }
        return Finish(*held, found.ident, callbacks);
    }

    outcome.address = *target;
    // Nothing may answer where the module is going.
    if (*target != plan_.factoryAddress || plan_.lineBaudIndex != plan_.factoryBaudIndex) {
        // Skipped when the target is the factory address at the factory rate, where the module in
        // hand would answer and look like an intruder. The same address at another rate is still
        // checked.
        const Probe there = Identify(*target, plan_.lineBaudIndex, link_.retries);
        if (there.linkFailed) {
            outcome.status = CommissionStatus::Failed;
            outcome.reason = there.text;
            return outcome;
        }
        if (there.Ok() || there.damaged) {
            outcome.status = CommissionStatus::Refused;
            outcome.reason = "Na " + Place(*target, plan_.lineBaudIndex) + " už odpovídá modul" +
                             (there.ident.empty() ? "" : " (" + there.ident + ")") +
                             ". Nic nezapsáno.";
            return outcome;
        }
        // Back to the module in hand, which must still be the one read.
        const Probe again = Identify(plan_.factoryAddress, plan_.factoryBaudIndex, link_.retries);
        // The probe of the target moved the session away, so this Identify also brings it back to
        // where WriteGroup will send. A changed text means that a different module would get the
        // profile.
        if (!again.Ok() || again.ident != found.ident) {
            outcome.status =
                again.linkFailed ? CommissionStatus::Failed : CommissionStatus::Refused;
            outcome.reason = again.Ok()
                                 ? "Modul na " + factory + " se mezitím změnil" + kSeveral
                                 : "Modul na " + factory + " přestal odpovídat: " + again.text +
                                       ". Nic nezapsáno.";
            return outcome;
        }
    }

    const model::ProfileValues& profile = plan_.profiles.at(*target);
    const std::string file = std::filesystem::path(plan_.files.at(*target)).filename().string();
    const std::string after = Place(*target, plan_.lineBaudIndex);
    journal::Entry entry;
    entry.program = link_.program;
    entry.operation = "commission " + file;
    entry.link = model::LinkChoiceText(link_.link);
    // The module still answers at the factory address during the write, so the entry is filed
    // there; the entry for the restart carries the new address.
    entry.address = plan_.factoryAddress;
    entry.ident = found.ident;
    CommissionJournalStep step(link_.journalPath, entry);
    std::string error;
    // Must succeed before the first register is written: if the run dies midway, this entry is the
    // record of where the module is and where it will go.
    if (!step.Begin(Changes(before, profile),
                    "zápis profilu " + file + ": modul na " + factory + ", od příštího startu na " +
                        after,
                    error)) {
        outcome.status = CommissionStatus::Refused;
        outcome.reason =
            "Deník " + link_.journalPath + " nelze zapsat: " + error + "; do modulu nic nezapsáno.";
        return outcome;
    }
    told(CommissionStep::Writing, *target, found.ident);
    // The profile is laid over a default image, and the whole image is then written in plan order,
    // with address and baud last.
    data::ConfigImage image = data::DefaultImage();
    model::ApplyProfileValues(profile, image);
    std::size_t done = 0;
    // Damaged answers may be repeated from here on, unlike in ReadAll, because the checks for
    // several modules are over.
    TransferCallbacks transfer = Retrying(link_.retries, true);
    const model::TransferPlan& plan = model::WholeConfigurationPlan();
    // Replaces the callback that resets the retry count, so it has to call the old one; otherwise
    // the retries of all steps would come out of one allowance. The old callback is captured
    // before the assignment overwrites it.
    transfer.stepDone = [&, retryStep = transfer.stepDone](std::size_t k) {
        retryStep(k);
        done = k + 1;
    };
    const TransferResult written = WriteGroup(session_.Target(), plan, image, transfer);
    if (!written.Ok()) {
        std::vector<const model::Setting*> rest;
        // Steps of one setting are adjacent, so comparing with the last name is enough to list
        // each once. A setting with only some of its bytes written counts as not written. If 29 of
        // the 31 steps are done, the list is address and baud.
        for (std::size_t k = done; k < plan.steps.size(); ++k) {
            if (rest.empty() || rest.back() != plan.steps[k].setting) {
                rest.push_back(plan.steps[k].setting);
            }
        }
        const std::string failure =
            written.code != 0 ? session_.Outcome(written.code).text : "Chyba zápisu dat.";
        // The entry claims no changes and names the unwritten settings in its detail. Its own
        // result is ignored, as the failed write is what gets reported.
        step.Finish(journal::Outcome::Failed, {},
                    failure + "; nezapsána: " + Names(rest) + "; modul zůstává na " + factory,
                    error);
        outcome.status = CommissionStatus::Failed;
        outcome.reason =
            "Zápis profilu " + file + " selhal: " + failure + " (nezapsána: " + Names(rest) + ").";
        outcome.now = ModulePlace{plan_.factoryAddress, plan_.factoryBaudIndex};
        return outcome;
    }
    // The module already holds the profile here, so the outcome gives both places: where it
    // answers now and where it will answer after a restart.
    if (!step.Finish(journal::Outcome::Ok, Changes(before, profile), "", error)) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason =
            "Profil zapsán, ale deník " + link_.journalPath + " nelze zapsat: " + error + ".";
        outcome.now = ModulePlace{plan_.factoryAddress, plan_.factoryBaudIndex};
        outcome.afterRestart = ModulePlace{*target, plan_.lineBaudIndex};
        return outcome;
    }
    told(CommissionStep::Written, *target, found.ident);
    return Finish(*target, found.ident, callbacks);
}

// The restart awaited, then the check at the new address.
CommissionOutcome Commissioner::Finish(uint8_t address, const std::string& ident,
                                       const CommissionCallbacks& callbacks) {
    CommissionOutcome outcome;
    outcome.address = address;
    outcome.ident = ident;
    // If neither address nor rate changes, the restart cannot be seen from the line and there is
    // nothing to wait for.
    if (address == plan_.factoryAddress && plan_.lineBaudIndex == plan_.factoryBaudIndex) {
        return CheckAt(address, callbacks);
    }
    const std::string factory = Place(plan_.factoryAddress, plan_.factoryBaudIndex);
    const std::string after = Place(address, plan_.lineBaudIndex);
    const std::string finishing =
        callbacks.finishingCommand ? "; dokončí: " + callbacks.finishingCommand(address) : "";
    // Set before the first return that uses this outcome, so a stop or a journal failure still
    // tells where the module is to be found.
    outcome.now = ModulePlace{plan_.factoryAddress, plan_.factoryBaudIndex};
    outcome.afterRestart = ModulePlace{address, plan_.lineBaudIndex};

    journal::Entry entry;
    entry.program = link_.program;
    entry.operation = "commission restart";
    entry.link = model::LinkChoiceText(link_.link);
    entry.address = address;
    entry.ident = ident;
    const model::Setting* addressSetting = model::FindSetting("address");
    const model::Setting* baudSetting = model::FindSetting("baud");
    // Both settings are listed even if only one changes, for the two together say where to look
    // for the module.
    std::vector<journal::Change> moved = {
        {"address", model::SettingValueAsJson(*addressSetting, plan_.factoryAddress),
         model::SettingValueAsJson(*addressSetting, address)},
        {"baud", model::SettingValueAsJson(*baudSetting, plan_.factoryBaudIndex),
         model::SettingValueAsJson(*baudSetting, plan_.lineBaudIndex)}};
    // A new object, hence a new id: the restart is a journal step of its own, separate from the
    // write that has already been closed.
    CommissionJournalStep step(link_.journalPath, entry);
    std::string error;
    if (!step.Begin(
            moved, "čeká na restart: modul na " + factory + ", po restartu na " + after + finishing,
            error)) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Deník " + link_.journalPath + " nelze zapsat: " + error + ".";
        return outcome;
    }
    Probe probe;
    while (true) {
        if (callbacks.told) {
            callbacks.told({CommissionStep::WaitingForRestart, address, ident});
        }
        // The wait comes before the look, so the line is first probed one interval after the
        // module is awaited. The loop has no time limit; it ends with a good answer, a failed link
        // or a stop.
        if (!callbacks.wait || !callbacks.wait(kLookInterval)) {
            // Closed as Interrupted once more, under the same id, so the last entry still says
            // where the module is and how to finish.
            step.Finish(journal::Outcome::Interrupted, moved,
                        "zastaveno při čekání na restart: modul na " + factory +
                            ", po restartu na " + after + finishing,
                        error);
            outcome.status = CommissionStatus::Stopped;
            outcome.reason = "Zastaveno při čekání na restart modulu.";
            return outcome;
        }
        // No retries, as the loop itself repeats the question after each wait. Silence and damaged
        // answers both lead to another look.
        probe = Identify(address, plan_.lineBaudIndex, 0);
        if (probe.linkFailed) {
            step.Finish(journal::Outcome::Failed, moved, probe.text + finishing, error);
            outcome.status = CommissionStatus::Failed;
            outcome.reason = probe.text;
            return outcome;
        }
        if (probe.Ok()) {
            break;
        }
    }
    // Moved before the journal is written, so a journal failure already reports the new place.
    outcome.now = ModulePlace{address, plan_.lineBaudIndex};
    if (!step.Finish(journal::Outcome::Ok, moved, "po restartu odpovídá na " + after, error)) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Deník " + link_.journalPath + " nelze zapsat: " + error + ".";
        return outcome;
    }
    if (callbacks.told) {
        callbacks.told({CommissionStep::Restarted, address, probe.ident});
    }
    return CheckAt(address, callbacks);
}

// Compares the module at its line address with its profile and writes nothing to it. It is reached
// after a restart, directly when the place does not change, and for a module that an earlier run
// left unchecked. The address must be in the plan, as at() is used on it.
CommissionOutcome Commissioner::CheckAt(uint8_t address, const CommissionCallbacks& callbacks) {
    CommissionOutcome outcome;
    outcome.address = address;
    outcome.now = ModulePlace{address, plan_.lineBaudIndex};
    if (callbacks.told) {
        callbacks.told({CommissionStep::Checking, address, ""});
    }
    const std::string where = Place(address, plan_.lineBaudIndex);
    // Identified again even right after a restart, so that the session is on this place whichever
    // way the call came, and with retries this time.
    const Probe probe = Identify(address, plan_.lineBaudIndex, link_.retries);
    if (!probe.Ok()) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Modul na " + where + " neodpovídá: " + probe.text;
        return outcome;
    }
    outcome.ident = probe.ident;
    const std::string file = std::filesystem::path(plan_.files.at(address)).filename().string();
    journal::Entry entry;
    entry.program = link_.program;
    entry.operation = "commission check";
    entry.link = model::LinkChoiceText(link_.link);
    entry.address = address;
    entry.ident = probe.ident;
    CommissionJournalStep step(link_.journalPath, entry);
    std::string error;
    // The list of changes is empty because a check changes nothing.
    if (!step.Begin({}, "kontrola na " + where + " proti profilu " + file, error)) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Deník " + link_.journalPath + " nelze zapsat: " + error + ".";
        return outcome;
    }
    model::ProfileValues values{};
    uint32_t code = 0;
    if (!ReadAll(values, code)) {
        const std::string failure = session_.Outcome(code).text;
        step.Finish(journal::Outcome::Failed, {}, failure, error);
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Čtení modulu na " + where + " selhalo: " + failure;
        return outcome;
    }
    const model::ProfileValues& profile = plan_.profiles.at(address);
    const std::vector<const model::Setting*> differing = model::Differing(profile, values);
    // The planned value goes in as the old one and the module's as the new one, so a journal entry
    // reads as the drift away from the profile. Different is kept apart from Failed: the module
    // was read in full but does not match.
    if (!differing.empty()) {
        for (const model::Setting* setting : differing) {
            outcome.differing.push_back(setting->name);
        }
        step.Finish(journal::Outcome::Failed, Changes(profile, values),
                    "liší se od profilu " + file + ": " + Names(differing), error);
        outcome.status = CommissionStatus::Different;
        outcome.reason =
            "Modul na " + where + " se liší od profilu " + file + ": " + Names(differing) + ".";
        return outcome;
    }
    if (!step.Finish(journal::Outcome::Ok, {}, "shoduje se s profilem " + file, error)) {
        outcome.status = CommissionStatus::Failed;
        outcome.reason = "Deník " + link_.journalPath + " nelze zapsat: " + error + ".";
        return outcome;
    }
    // Set only after the closing entry is in the journal, so success implies a matching module and
    // a complete record of the check.
    outcome.status = CommissionStatus::Commissioned;
    return outcome;
}

} // namespace config::ops
