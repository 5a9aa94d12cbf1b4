// config show, save, load, diff and set.

#include "cli/Commands.h"
#include "cli/Output.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "config/model/Profile.h"
#include "config/ops/GroupTransfer.h"
#include "platform/WholeFile.h"

#include <ctime>
#include <set>

namespace cli {

namespace {

using config::model::ProfileValues;
using config::model::Setting;

std::size_t IndexOf(const Setting* setting) {
    return static_cast<std::size_t>(setting - config::model::Settings().data());
}

Failure TransferFailure(const Session& session, const config::model::TransferPlan& plan,
                        const config::ops::TransferResult& result) {
    if (result.code != 0) {
        return session.FailureOf(result.code);
    }
    std::string where;
    if (result.step < plan.steps.size()) {
        const config::model::TransferStep& step = plan.steps[result.step];
        where = " (registr " + std::to_string(step.Register()) + ", nastavení " +
                step.setting->name + ")";
    }
    return {0, "Chyba zápisu dat." + where};
}

// Every setting from the module.
bool ReadAll(Session& session, ProfileValues& values, Failure& failure) {
    ConfigImage image = DefaultImage();
    const config::ops::TransferResult result =
        config::ops::ReadConfiguration(session.Target(), image);
    if (!result.Ok()) {
        failure = TransferFailure(session, config::model::WholeConfigurationPlan(), result);
        return false;
    }
    values = config::model::ProfileValuesOf(image);
    return true;
}

// The given settings of image to the module, each byte read back.
bool WriteSome(Session& session, const ConfigImage& image,
               const std::vector<const Setting*>& settings, Failure& failure) {
    const config::ops::TransferResult result =
        config::ops::WriteSettings(session.Target(), image, settings);
    if (!result.Ok()) {
        failure = TransferFailure(session, config::model::PlanFor(settings), result);
        return false;
    }
    return true;
}

// The settings in the order a whole write takes them: address and baud rate last.
std::vector<const Setting*> WriteOrder() {
    std::vector<const Setting*> order;
    for (const config::model::TransferStep& step : config::model::WholeConfigurationPlan().steps) {
        if (order.empty() || order.back() != step.setting) {
            order.push_back(step.setting);
        }
    }
    return order;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string ProfileComment(const Session& session) {
    const TData& record = session.Record();
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    return "modul " + Printable(session.Ident()) + ", adresa " +
           std::to_string(record.ModuleAddress) + ", " +
           std::to_string(config::model::BaudRateFromIndex(
               config::model::BaudIndexFromRate(record.BaudRate))) +
           " Bd" + (link ? " (" + config::model::LinkChoiceText(*link) + ")" : "") + ", přečteno " +
           Now();
}

nlohmann::json SettingsJson(const ProfileValues& values) {
    nlohmann::json document = nlohmann::json::object();
    for (const Setting& setting : config::model::Settings()) {
        document[setting.name] = SettingJson(setting, values[IndexOf(&setting)]);
    }
    return document;
}

// The settings whose values differ, as "name: old -> new" lines or a JSON object.
struct Change {
    const Setting* setting;
    uint32_t from;
    uint32_t to;
};

std::vector<Change> Changes(const ProfileValues& from, const ProfileValues& to) {
    std::vector<Change> changes;
    for (const Setting& setting : config::model::Settings()) {
        const std::size_t i = IndexOf(&setting);
        if (from[i] != to[i]) {
            changes.push_back({&setting, from[i], to[i]});
        }
    }
    return changes;
}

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
    const std::string_view name = setting.name;
    return (options.keepAddress && name == "address") || (options.keepBaud && name == "baud");
}

constexpr const char* kNextStart = "Nová adresa nebo rychlost platí od příštího zapnutí modulu.";

int Show(const Options& options, Session& session, std::ostream& out, std::ostream& err) {
    ProfileValues values{};
    Failure failure;
    if (!ReadAll(session, values, failure)) {
        return ReportFailure(err, failure);
    }
    if (options.json) {
        PrintJson(out, SettingsJson(values));
    } else {
        out << config::model::ProfileText(values, ProfileComment(session));
    }
    return kExitOk;
}

int Save(const Options& options, Session& session, std::ostream& out, std::ostream& err) {
    if (options.file == "-") {
        return Show(options, session, out, err);
    }
    ProfileValues values{};
    Failure failure;
    if (!ReadAll(session, values, failure)) {
        return ReportFailure(err, failure);
    }
    if (!platform::ReplaceWholeFile(options.file,
                                    config::model::ProfileText(values, ProfileComment(session)))) {
        // Not the module's fault and not wrong usage: the link side is fine, the file is not.
        err << "rt417ctl: " << options.file << ": profil nelze zapsat\n";
        return kExitFailed;
    }
    if (options.json) {
        PrintJson(out, {{"file", options.file}, {"settings", SettingsJson(values)}});
    } else {
        out << "Profil uložen: " << options.file << '\n';
    }
    return kExitOk;
}

int Load(const Options& options, const ProfileValues& profile, Session& session, std::ostream& out,
         std::ostream& err) {
    ProfileValues before{};
    Failure failure;
    if (!ReadAll(session, before, failure)) {
        return ReportFailure(err, failure);
    }
    ConfigImage image = DefaultImage();
    config::model::ApplyProfileValues(before, image);
    std::vector<const Setting*> settings;
    for (const Setting* setting : WriteOrder()) {
        if (IsKept(options, *setting)) {
            continue;
        }
        setting->set(image, profile[IndexOf(setting)]);
        settings.push_back(setting);
    }
    if (!WriteSome(session, image, settings, failure)) {
        return ReportFailure(err, failure);
    }
    const std::vector<Change> changes = Changes(before, config::model::ProfileValuesOf(image));
    if (options.json) {
        PrintJson(out, {{"file", options.file}, {"changed", ChangesJson(changes, "from", "to")}});
        return kExitOk;
    }
    PrintChanges(out, changes);
    out << "Profil zapsán, každý bajt ověřen čtením"
        << (changes.empty() ? "; modul beze změn." : ".") << '\n';
    if (TouchesAddressOrBaud(changes)) {
        out << kNextStart << '\n';
    }
    return kExitOk;
}

int Diff(const Options& options, const ProfileValues& profile, Session& session, std::ostream& out,
         std::ostream& err) {
    ProfileValues module{};
    Failure failure;
    if (!ReadAll(session, module, failure)) {
        return ReportFailure(err, failure);
    }
    // What load --keep-address or --keep-baud left as the module had it is not a difference.
    ProfileValues expected = profile;
    for (const Setting& setting : config::model::Settings()) {
        if (IsKept(options, setting)) {
            expected[IndexOf(&setting)] = module[IndexOf(&setting)];
        }
    }
    const std::vector<Change> differences = Changes(module, expected);
    if (options.json) {
        PrintJson(out, {{"file", options.file},
                        {"equal", differences.empty()},
                        {"differences", ChangesJson(differences, "module", "profile")}});
    } else if (differences.empty()) {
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

struct Assignment {
    const Setting* setting;
    uint32_t value;
};

bool ParseAssignments(const std::vector<std::string>& texts, std::vector<Assignment>& out,
                      std::string& error) {
    std::set<const Setting*> seen;
    for (const std::string& text : texts) {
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
    ConfigImage image = DefaultImage();
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    const config::ops::TransferResult read = config::ops::ReadGroup(session.Target(), plan, image);
    if (!read.Ok()) {
        return ReportFailure(err, TransferFailure(session, plan, read));
    }
    const ProfileValues before = config::model::ProfileValuesOf(image);
    for (const Assignment& a : assignments) {
        a.setting->set(image, a.value);
    }
    Failure failure;
    if (!WriteSome(session, image, settings, failure)) {
        return ReportFailure(err, failure);
    }
    std::vector<Change> changes;
    for (const Assignment& a : assignments) {
        changes.push_back({a.setting, before[IndexOf(a.setting)], a.value});
    }
    if (options.json) {
        PrintJson(out, {{"set", ChangesJson(changes, "from", "to")}});
        return kExitOk;
    }
    PrintChanges(out, changes);
    if (TouchesAddressOrBaud(changes)) {
        out << kNextStart << '\n';
    }
    return kExitOk;
}

} // namespace

int RunConfig(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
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
    if (options.command == Command::ConfigSet) {
        std::string error;
        if (!ParseAssignments(options.assignments, assignments, error)) {
            err << "rt417ctl: " << error << '\n';
            return kExitUsage;
        }
    }
    Session session(record);
    Failure failure;
    if (!session.Connect(failure)) {
        return ReportFailure(err, failure);
    }
    switch (options.command) {
    case Command::ConfigShow:
        return Show(options, session, out, err);
    case Command::ConfigSave:
        return Save(options, session, out, err);
    case Command::ConfigLoad:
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
