// config show, save, load, diff and set.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/Output.h"
#include "cli/Retry.h"
#include "cli/StopSignals.h"
#include "config/model/BaudTable.h"
#include "config/model/HeldValues.h"
#include "config/model/LinkChoice.h"
#include "config/model/Profile.h"
#include "config/ops/GroupTransfer.h"
#include "config/ops/RecordedWrites.h"
#include "data/SaveFailureText.h"
#include "platform/LocalTime.h"
#include "platform/WholeFile.h"

#include <ctime>
#include <optional>
#include <set>

namespace cli {

namespace {

using config::model::ProfileValues;
using config::model::Setting;

// The place of a setting in Settings() is also its index in ProfileValues. It is found by pointer
// subtraction, so the pointer must lead into that table and not to a copy of an entry.
std::size_t IndexOf(const Setting* setting) {
    return static_cast<std::size_t>(setting - config::model::Settings().data());
}

std::string LinkText(const data::TData& record) {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    return link ? config::model::LinkChoiceText(*link) : std::string("?");
}

// The failure of a transfer, naming the setting, the module's address and the link.
Failure TransferFailure(const Session& session, const config::model::TransferPlan& plan,
                        const config::ops::TransferResult& result) {
    // A failed transfer may carry no error code; it then gets a general text instead of one
    // derived from the code.
    Failure failure =
        result.code != 0 ? session.UnplacedFailureOf(result.code) : Failure{0, "Chyba zápisu dat."};
    failure.text += " (";
    // A step at or past the end of the plan belongs to no setting, so only the module and the link
    // are named.
    if (result.step < plan.steps.size()) {
        const config::model::TransferStep& step = plan.steps[result.step];
        failure.text += "nastavení " + std::string(step.setting->name) + ", registr " +
                        std::to_string(step.Register()) + ", ";
    }
    failure.text += "modul " + std::to_string(session.Record().ModuleAddress) + " na " +
                    LinkText(session.Record()) + ")";
    return failure;
}

// Every setting from the module.
bool ReadAll(const Options& options, Session& session, ProfileValues& values, Failure& failure) {
    // The image starts from defaults only to have a valid shape; the plan for the whole
    // configuration then fills it. The caller's values are set after a complete read, so a failure
    // leaves them as they were.
    data::ConfigImage image = data::DefaultImage();
    const config::ops::TransferResult result =
        config::ops::ReadGroup(session.Target(), config::model::WholeConfigurationPlan(), image,
                               RetryingCallbacks(options.link.retries));
    if (!result.Ok()) {
        failure = TransferFailure(session, config::model::WholeConfigurationPlan(), result);
        return false;
    }
    values = config::model::ProfileValuesOf(image);
    return true;
}

// The settings in the order a whole write takes them: address and baud rate last.
std::vector<const Setting*> WriteOrder() {
    std::vector<const Setting*> order;
    for (const config::model::TransferStep& step : config::model::WholeConfigurationPlan().steps) {
        // A setting wider than one byte has several steps in a row, which are folded into one
        // entry: steps A, A, B give A, B. Comparing with the last entry is enough as long as the
        // steps of a setting stand together.
        if (order.empty() || order.back() != step.setting) {
            order.push_back(step.setting);
        }
    }
    return order;
}

std::string Now() {
    // The format gives 16 characters and a terminator for a year of four digits, which fits the
    // buffer.
    const std::tm local = platform::LocalTimeAt(std::time(nullptr)).fields;
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string ProfileComment(const Session& session) {
    const data::TData& record = session.Record();
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    // The rate goes through its index and back, so the comment shows a rate from the baud table.
    // Printable is applied to the identification because that text comes from the module.
    return "modul " + Printable(session.Ident()) + ", adresa " +
           std::to_string(record.ModuleAddress) + ", " +
           std::to_string(config::model::BaudRateFromIndex(
               config::model::BaudIndexFromRate(record.BaudRate))) +
           " Bd" + (link ? " (" + config::model::LinkChoiceText(*link) + ")" : "") + ", přečteno " +
           Now();
}

nlohmann::json SettingsJson(const ProfileValues& values) {
    // Starts as an object, because a default json value is null. nlohmann's object sorts its keys,
    // so the output follows the names and not the order of Settings().
    nlohmann::json document = nlohmann::json::object();
    for (const Setting& setting : config::model::Settings()) {
        document[setting.name] = SettingJson(setting, values[IndexOf(&setting)]);
    }
    return document;
}

// The settings whose values differ, as "name: old -> new" lines or a JSON object.
struct Change {
    // Points into Settings(), as IndexOf requires.
    const Setting* setting;
    // The raw values, turned into text only when printed. For a load or a set they are the old and
    // the new value; for a diff, the module's and the profile's.
    uint32_t from;
    uint32_t to;
};

std::vector<Change> Changes(const ProfileValues& from, const ProfileValues& to) {
    std::vector<Change> changes;
    // What counts as different is decided by Differing; this function only adds the two values.
    for (const Setting* setting : config::model::Differing(from, to)) {
        changes.push_back({setting, from[IndexOf(setting)], to[IndexOf(setting)]});
    }
    return changes;
}

// Values a load could not write: a warning line each on err, so that a saved file is known to
// need mending before it goes into another module.
constexpr const char* kFromModule = "modul má";
// Chosen when the values are or will become a profile; WarnNotWritable then adds that config load
// will not write the value.
constexpr const char* kFromProfile = "profil má";

// The origin is compared as a pointer, so callers must pass kFromModule or kFromProfile themselves
// and not another text with the same words.
void WarnNotWritable(std::ostream& err, const ProfileValues& values, const char* where) {
    for (const Setting* setting : config::model::NotWritable(values)) {
        err << "rt417ctl: varování: " << where << " "
            << config::model::NotWritableText(*setting, values[IndexOf(setting)])
            << (where == kFromModule ? "" : ", config load tuto hodnotu nezapíše") << '\n';
    }
}

nlohmann::json NotWritableJson(const ProfileValues& values) {
    // An explicit array, so that a configuration without such values gives [] and not null.
    nlohmann::json names = nlohmann::json::array();
    for (const Setting* setting : config::model::NotWritable(values)) {
        names.push_back(setting->name);
    }
    return names;
}

// The keys are passed in because load and set speak of "from" and "to", while diff speaks of
// "module" and "profile".
nlohmann::json ChangesJson(const std::vector<Change>& changes, const char* fromKey,
                           const char* toKey) {
    nlohmann::json document = nlohmann::json::object();
    for (const Change& c : changes) {
        document[c.setting->name] = {{fromKey, SettingJson(*c.setting, c.from)},
                                     {toKey, SettingJson(*c.setting, c.to)}};
    }
    return document;
}

void PrintChanges(std::ostream& out, const std::vector<Change>& changes) {
    for (const Change& c : changes) {
        out << c.setting->name << ": " << config::model::SettingValueText(*c.setting, c.from)
            << " -> " << config::model::SettingValueText(*c.setting, c.to) << '\n';
    }
}

// Tells Load and Set whether to add kNextStart, since these two settings take effect at the
// module's next start.
bool TouchesAddressOrBaud(const std::vector<Change>& changes) {
    for (const Change& c : changes) {
        if (std::string_view(c.setting->name) == "address" ||
            std::string_view(c.setting->name) == "baud") {
            return true;
        }
    }
    return false;
}

// Whether --keep-address or --keep-baud leaves the setting as the module has it.
bool IsKept(const Options& options, const Setting& setting) {
    // Load and Diff share this rule, so a diff run with the same keep flags as the load before it
    // does not report what that load left alone.
    const std::string_view name = setting.name;
    return (options.keepAddress && name == "address") || (options.keepBaud && name == "baud");
}

// The settings a load writes, in the order a whole write takes them: all but those kept.
std::vector<const Setting*> LoadedSettings(const Options& options) {
    std::vector<const Setting*> settings;
    for (const Setting* setting : WriteOrder()) {
        if (!IsKept(options, *setting)) {
            settings.push_back(setting);
        }
    }
    return settings;
}

// A load writes only what the dialogs would: a value it cannot write is refused, naming the
// setting and its range, before the link is opened (the write's own check, run early).
bool AllWritable(const Options& options, const ProfileValues& profile, std::ostream& err) {
    // Only settings the load would write are checked: with the rate kept, a rate that cannot be
    // written does not stop it. The loop then reports all refused settings at once, so a profile
    // can be mended in one go.
    const std::vector<const Setting*> refused =
        config::model::RefusedForWriting(profile, LoadedSettings(options));
    for (const Setting* setting : refused) {
        err << "rt417ctl: " << options.file << ": nelze zapsat "
            << config::model::NotWritableText(*setting, profile[IndexOf(setting)]) << '\n';
    }
    return refused.empty();
}

// The outcome of a write that did not complete: what failed, and which of the settings sent
// (changed or not) reached the module and which did not.
void ReportUnfinished(std::ostream& err, const config::model::TransferPlan& plan,
                      const config::ops::SettingsWritten& written, const Failure& failure) {
    // A stop asked for by the user is told in its own words and not as a failure of the link.
    if (written.transfer.stopped) {
        err << "rt417ctl: přerušeno, zápis zastaven mezi dvěma registry\n";
    } else {
        ReportFailure(err, failure);
    }
    std::string done;
    std::string rest;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        // A setting is listed once, at its last byte, and counts as written only if that step lies
        // before the one where the transfer ended. With A at steps 0 and 1 and B at 2, an end at
        // step 1 puts both among the unwritten; an end at step 2 puts A among the written.
        if (plan.steps[k].IsLastByte()) {
            std::string& names = k < written.transfer.step ? done : rest;
            names += (names.empty() ? "" : ", ") + std::string(plan.steps[k].setting->name);
        }
    }
    err << "rt417ctl: zapsána nastavení: " << (done.empty() ? "žádná" : done) << '\n'
        << "rt417ctl: nezapsána nastavení: " << (rest.empty() ? "žádná" : rest) << '\n';
}

// A value the write's check refused (values given on the command line or in a profile are
// checked before the link is opened, so this is a last guard).
int ReportRefused(std::ostream& err, const config::ops::SettingsWritten& written,
                  const data::ConfigImage& image) {
    // The values are taken from the image that was to be written, so the message shows what was
    // refused and not what the module holds.
    const ProfileValues values = config::model::ProfileValuesOf(image);
    for (const Setting* setting : written.refused) {
        err << "rt417ctl: nelze zapsat "
            << config::model::NotWritableText(*setting, values[IndexOf(setting)]) << '\n';
    }
    return kExitUsage;
}

// The exit of a write that sent nothing: a value refused, or a journal that took no entry.
std::optional<int> NotBegun(std::ostream& err, const config::ops::SettingsWritten& written,
                            const data::ConfigImage& image) {
    // Load and Set ask this before they look at the transfer, because with nothing sent there is
    // no partial result to report. An empty result means the write was begun.
    if (!written.refused.empty()) {
        return ReportRefused(err, written, image);
    }
    if (!written.journal.begun) {
        JournalReported(written.journal, err);
        return kExitFailed;
    }
    return std::nullopt;
}

// A word for a shell: quoted when it holds anything but plain characters.
std::string ShellWord(const std::string& text) {
    // An empty text fails this test on purpose: without quotes it would vanish from the command
    // line.
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "/._-+:,=@%") == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
        // quote added and the quoting opened again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

constexpr const char* kNextStart = "Nová adresa nebo rychlost platí od příštího zapnutí modulu.";

int Show(const Options& options, Session& session, std::ostream& out, std::ostream& err) {
    ProfileValues values{};
    Failure failure;
    if (!ReadAll(options, session, values, failure)) {
        return ReportFailure(err, failure);
    }
    // The values come from the module but are worded as a profile's, because the output is one and
    // may be loaded later.
    WarnNotWritable(err, values, kFromProfile);
    if (options.json) {
        PrintJson(out, SettingsJson(values));
    } else {
        out << config::model::ProfileText(values, ProfileComment(session));
    }
    return kExitOk;
}

int Save(const Options& options, Session& session, std::ostream& out, std::ostream& err) {
    // Show already prints the profile to standard output, so "-" takes that path. With --json it
    // therefore gives the settings alone, without the "file" key.
    if (options.file == "-") {
        return Show(options, session, out, err);
    }
    ProfileValues values{};
    Failure failure;
    if (!ReadAll(options, session, values, failure)) {
        return ReportFailure(err, failure);
    }
    // A value that cannot be written does not prevent the save; the warning goes to err and the
    // profile is still stored.
    WarnNotWritable(err, values, kFromProfile);
    int reason = 0;
    if (!platform::ReplaceWholeFile(
            options.file, config::model::ProfileText(values, ProfileComment(session)), &reason)) {
        // Not the module's fault and not wrong usage: the link side is fine, the file is not.
        err << "rt417ctl: " << options.file
            << ": profil nelze zapsat: " << data::FileErrorText(reason) << '\n';
        return kExitFailed;
    }
    if (options.json) {
        PrintJson(out, {{"file", options.file}, {"settings", SettingsJson(values)}});
    } else {
        out << "Profil uložen: " << options.file << '\n';
    }
    return kExitOk;
}

// The command that writes the rest of a profile after an interrupted or failed load: loading the
// whole profile again is safe, what is already written is written once more.
std::string FinishingCommand(const Options& options, const data::TData& record) {
    // The same journal, so that the finished load is on record beside its start.
    return "rt417ctl --link " + LinkText(record) +
           (options.journal.empty() ? std::string() : " --journal " + ShellWord(options.journal)) +
           " --address " + std::to_string(record.ModuleAddress) + " --baud " +
           std::to_string(config::model::BaudRateFromIndex(
               config::model::BaudIndexFromRate(record.BaudRate))) +
           " config load " +
           (options.file == "-" ? std::string("- (profil znovu na vstup)")
                                : ShellWord(options.file)) +
           (options.keepAddress ? " --keep-address" : "") +
           (options.keepBaud ? "" : " --change-baud");
}

// Reads the whole module, lays the profile over what was read, writes the result through the
// journal and reports it. The profile must already have passed AllWritable, as RunConfig sees to.
int Load(const Options& options, const ProfileValues& profile, Session& session, std::ostream& out,
         std::ostream& err) {
    // A stop signal ends the load between two registers: the register in hand is written and
    // read back, and the user learns what is written and what is not.
    StopSignals stop;
    ProfileValues before{};
    Failure failure;
    // The whole configuration is read first, both to know the old values for the report and to
    // have the module's own values under the settings that are kept.
    if (!ReadAll(options, session, before, failure)) {
        return ReportFailure(err, failure);
    }
    data::ConfigImage beforeImage = data::DefaultImage();
    // ReadAll hands back values and not an image, so the image of the state before is rebuilt from
    // them.
    config::model::ApplyProfileValues(before, beforeImage);
    data::ConfigImage image = beforeImage;
    const std::vector<const Setting*> settings = LoadedSettings(options);
    for (const Setting* setting : settings) {
        // Settings that are kept are not in this list, so the image goes on holding the module's
        // value for them.
        setting->set(image, profile[IndexOf(setting)]);
    }
    // Built from all loaded settings, including those that already have the profile's value: they
    // are written again, which lets a repeated load finish an interrupted one.
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    std::size_t done = 0;
    config::ops::TransferCallbacks callbacks = RetryingCallbacks(options.link.retries);
    callbacks.stop = [&stop] { return stop.Came(); };
    // The capture copies the stepDone of RetryingCallbacks before the assignment replaces it. It
    // is called first, so that the retry handling still learns of the step.
    callbacks.stepDone = [&, retryStep = callbacks.stepDone](std::size_t k) {
        retryStep(k);
        const config::model::TransferStep& step = plan.steps[k];
        // Steps are bytes but progress is counted in settings, so that done can reach
        // settings.size().
        if (!step.IsLastByte()) {
            return;
        }
        ++done;
        const std::size_t i = IndexOf(step.setting);
        // A change is printed as soon as the setting's last byte is done, so the output of an
        // interrupted load shows what was changed. Settings written with the value they had stay
        // silent.
        if (!options.json && !step.setting->Same(before[i], profile[i])) {
            PrintChanges(out, {{step.setting, before[i], profile[i]}});
            out.flush();
        }
        // The carriage return rewrites the same line and the escape sequence clears its rest.
        // After the last setting the line is wiped, so the final message starts on an empty one.
        if (options.terminal) {
            err << "\rZápis " << done << "/" << settings.size() << " \x1b[K"
                << (done == settings.size() ? "\r\x1b[K" : "");
            err.flush();
        }
    };
    journal::Write write = CliWrite(options, session, "config load " + options.file);
    config::ops::LinkWrites module(session.Target());
    // The journal entry, the check of the values and the transfer are handled in this one call.
    // The last argument words a failure, with a stop by signal told apart from a link error.
    const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
        module, &write, plan, image, &beforeImage, callbacks,
        [&](const config::ops::TransferResult& result) {
            return result.stopped ? std::string("zastaveno signálem mezi dvěma registry")
                                  : TransferFailure(session, plan, result).text;
        });
    // Comes first, because a refused value or a journal that could not be begun means that nothing
    // was sent.
    if (const std::optional<int> exit = NotBegun(err, written, image)) {
        return *exit;
    }
    if (!written.transfer.Ok()) {
        // A transfer cut short leaves the progress line standing, so it is cleared before the
        // report.
        if (options.terminal) {
            err << "\r\x1b[K";
        }
        ReportUnfinished(err, plan, written, TransferFailure(session, plan, written.transfer));
        JournalReported(written.journal, err);
        err << "rt417ctl: dokončí: " << FinishingCommand(options, session.Record()) << '\n';
        return written.transfer.stopped ? kExitInterrupted : kExitFailed;
    }
    // Compared with the image and not with the profile: kept settings hold the module's own value
    // there and do not show up as changes.
    const std::vector<Change> changes = Changes(before, config::model::ProfileValuesOf(image));
    // The module is already written at this point. Trouble with the journal therefore does not
    // suppress the report, but it turns the exit status into a failure.
    const bool recorded = JournalReported(written.journal, err);
    if (options.json) {
        PrintJson(out, {{"file", options.file}, {"changed", ChangesJson(changes, "from", "to")}});
        return recorded ? kExitOk : kExitFailed;
    }
    // "Beze změn" means that the values were the same before, not that nothing was sent.
    out << "Profil zapsán, každý bajt ověřen čtením"
        << (changes.empty() ? "; modul beze změn." : ".") << '\n';
    if (TouchesAddressOrBaud(changes)) {
        out << kNextStart << '\n';
    }
    return recorded ? kExitOk : kExitFailed;
}

} // namespace

// Stands outside the unnamed namespace because Commands.h declares it for other callers. The
// session must already be connected, as the function starts by reading the module.
int Diff(const Options& options, const ProfileValues& profile, Session& session, std::ostream& out,
         std::ostream& err) {
    ProfileValues module{};
    Failure failure;
    if (!ReadAll(options, session, module, failure)) {
        return ReportFailure(err, failure);
    }
    // What load --keep-address or --keep-baud left as the module had it is not a difference.
    ProfileValues expected = profile;
    for (const Setting& setting : config::model::Settings()) {
        // The module's value is copied into the expected one, so a kept setting compares equal
        // without a special case in Changes.
        if (IsKept(options, setting)) {
            expected[IndexOf(&setting)] = module[IndexOf(&setting)];
        }
    }
    // The module comes first, so in each difference from is the module's value and to the
    // profile's.
    const std::vector<Change> differences = Changes(module, expected);
    if (options.json) {
        // In JSON the values that cannot be written are part of the document, in place of the
        // warnings on err.
        PrintJson(
            out, {{"file", options.file},
                  {"equal", differences.empty()},
                  {"differences", ChangesJson(differences, "module", "profile")},
                  {"not_writable",
                   {{"module", NotWritableJson(module)}, {"profile", NotWritableJson(expected)}}}});
        return differences.empty() ? kExitOk : kExitDifferent;
    }
    WarnNotWritable(err, module, kFromModule);
    WarnNotWritable(err, expected, kFromProfile);
    if (differences.empty()) {
        out << "Modul odpovídá profilu " << options.file << ".\n";
    } else {
        for (const Change& c : differences) {
            out << c.setting->name << ": modul "
                << config::model::SettingValueText(*c.setting, c.from) << ", profil "
                << config::model::SettingValueText(*c.setting, c.to) << '\n';
        }
    }
    return differences.empty() ? kExitOk : kExitDifferent;
}

namespace {

struct Assignment {
    const Setting* setting;
    uint32_t value;
};

// Stops at the first bad text and sets error. Entries parsed before it remain in out, so the
// caller must not use out after a false.
bool ParseAssignments(const std::vector<std::string>& texts, std::vector<Assignment>& out,
                      std::string& error) {
    std::set<const Setting*> seen;
    for (const std::string& text : texts) {
        // The first equals sign separates, so a value may contain more of them: "name=a=b" gives
        // "name" and "a=b".
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            error = "očekáváno NÁZEV=HODNOTA, nalezeno \"" + text + "\"";
            return false;
        }
        const std::string name = text.substr(0, equals);
        const Setting* setting = config::model::FindSetting(name);
        if (setting == nullptr) {
            error = "neznámé nastavení \"" + name + "\"";
            return false;
        }
        // FindSetting gives a pointer that identifies the setting, and insert reports one that is
        // already in the set. A repeated name is refused, so it never has to be decided which
        // value wins.
        if (!seen.insert(setting).second) {
            error = "nastavení \"" + name + "\" je uvedeno podruhé";
            return false;
        }
        std::string reason;
        const std::optional<uint32_t> value =
            config::model::ParseSettingValue(*setting, text.substr(equals + 1), &reason);
        if (!value) {
            error = reason;
            return false;
        }
        out.push_back({setting, *value});
    }
    return true;
}

int Set(const Options& options, const std::vector<Assignment>& assignments, Session& session,
        std::ostream& out, std::ostream& err) {
    std::vector<const Setting*> settings;
    for (const Assignment& a : assignments) {
        settings.push_back(a.setting);
    }
    data::ConfigImage image = data::DefaultImage();
    // Reading and writing follow this same plan, which holds the named settings alone. The rest of
    // the image stays at its defaults and is not sent.
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    const config::ops::TransferResult read = config::ops::ReadGroup(
        session.Target(), plan, image, RetryingCallbacks(options.link.retries));
    if (!read.Ok()) {
        return ReportFailure(err, TransferFailure(session, plan, read));
    }
    // The old values and the old image must be taken here, before the assignments overwrite the
    // image.
    const ProfileValues before = config::model::ProfileValuesOf(image);
    const data::ConfigImage beforeImage = image;
    for (const Assignment& a : assignments) {
        a.setting->set(image, a.value);
    }
    journal::Write write = CliWrite(options, session, "config set");
    config::ops::LinkWrites module(session.Target());
    // Unlike Load, this write gets the retrying callbacks alone, without a stop check or progress.
    const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
        module, &write, plan, image, &beforeImage, RetryingCallbacks(options.link.retries),
        [&](const config::ops::TransferResult& result) {
            return TransferFailure(session, plan, result).text;
        });
    if (const std::optional<int> exit = NotBegun(err, written, image)) {
        return *exit;
    }
    if (!written.transfer.Ok()) {
        ReportUnfinished(err, plan, written, TransferFailure(session, plan, written.transfer));
        JournalReported(written.journal, err);
        return kExitFailed;
    }
    const bool recorded = JournalReported(written.journal, err);
    std::vector<Change> changes;
    for (const Assignment& a : assignments) {
        // Each assignment is listed, also one that set the value the module already had; it then
        // shows the same value on both sides. Load lists real differences only.
        changes.push_back({a.setting, before[IndexOf(a.setting)], a.value});
    }
    if (options.json) {
        PrintJson(out, {{"set", ChangesJson(changes, "from", "to")}});
        return recorded ? kExitOk : kExitFailed;
    }
    PrintChanges(out, changes);
    if (TouchesAddressOrBaud(changes)) {
        out << kNextStart << '\n';
    }
    return recorded ? kExitOk : kExitFailed;
}

} // namespace

int RunConfig(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err) {
    // Branches off before a profile is read, because a diff of a folder has no single FILE.
    if (options.command == Command::ConfigDiff && !options.diffFolder.empty()) {
        return RunFleetDiff(options, record, out, err);
    }
    // Everything the user gave is checked before the link is opened: a bad profile or value
    // sends nothing.
    std::optional<ProfileValues> profile;
    std::vector<Assignment> assignments;
    if (options.command == Command::ConfigLoad || options.command == Command::ConfigDiff) {
        std::string error;
        profile = config::model::ReadProfileFile(options.file, error);
        if (!profile) {
            err << "rt417ctl: " << error << '\n';
            return kExitUsage;
        }
    }
    // Asked for a load alone. A diff accepts values that cannot be written and warns about them.
    // The check depends on keepBaud as the callback of load has settled it.
    if (options.command == Command::ConfigLoad && !AllWritable(options, *profile, err)) {
        return kExitUsage;
    }
    if (options.command == Command::ConfigSet) {
        std::string error;
        if (!ParseAssignments(options.assignments, assignments, error)) {
            err << "rt417ctl: " << error << '\n';
            return kExitUsage;
        }
    }
    Session session(record);
    // From here on the link is in use. The checks above have already ended the commands that could
    // not succeed.
    const Failure failure = session.Connect(options.link.retries);
    if (!failure.Ok()) {
        return ReportFailure(err, failure);
    }
    switch (options.command) {
    case Command::ConfigShow:
        return Show(options, session, out, err);
    case Command::ConfigSave:
        return Save(options, session, out, err);
    case Command::ConfigLoad:
        // The profile is present for load and diff, since the reading above returns otherwise.
        return Load(options, *profile, session, out, err);
    case Command::ConfigDiff:
        return Diff(options, *profile, session, out, err);
    case Command::ConfigSet:
        return Set(options, assignments, session, out, err);
    default:
        return kExitUsage;
    }
}

} // namespace cli
