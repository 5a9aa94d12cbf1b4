#include "cli/JournalledWrite.h"

#include "cli/OptionValues.h"
#include "cli/Output.h"
#include "config/model/LinkChoice.h"
#include "journal/Place.h"

namespace cli {

journal::Change SettingChange(const config::model::Setting& setting, uint32_t before,
                              uint32_t after) {
    return {setting.name, SettingJson(setting, before), SettingJson(setting, after)};
}

std::vector<journal::Change>
SettingChanges(const std::vector<const config::model::Setting*>& settings,
               const config::model::ProfileValues& before,
               const config::model::ProfileValues& after) {
    std::vector<journal::Change> changes;
    for (const config::model::Setting* setting : settings) {
        const auto i = static_cast<std::size_t>(setting - config::model::Settings().data());
        if (!setting->Same(before[i], after[i])) {
            changes.push_back(SettingChange(*setting, before[i], after[i]));
        }
    }
    return changes;
}

std::string JournalPath(const Options& options) {
    return options.journal.empty() ? journal::UserJournalPath(journal::ProcessEnvironment())
                                   : options.journal;
}

namespace {

journal::Entry EntryOf(const Session& session, std::string operation) {
    const data::TData& record = session.Record();
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    journal::Entry entry;
    entry.program = "rt417ctl";
    entry.operation = std::move(operation);
    entry.link = link ? config::model::LinkChoiceText(*link) : std::string("?");
    entry.address = record.ModuleAddress;
    entry.ident = Printable(session.Ident());
    return entry;
}

} // namespace

JournalledWrite::JournalledWrite(const Options& options, const Session& session,
                                 std::string operation)
    : write_(JournalPath(options), EntryOf(session, std::move(operation))) {}

bool JournalledWrite::Begin(std::vector<journal::Change> planned, std::ostream& err) {
    std::string error;
    const bool written = write_.Begin(std::move(planned), error);
    return Reported(written, error, err, "do modulu nic nezapsáno");
}

bool JournalledWrite::Finish(journal::Outcome outcome, std::vector<journal::Change> done,
                             const std::string& detail, std::ostream& err) {
    std::string error;
    const bool written = write_.Finish(outcome, std::move(done), detail, error);
    return Reported(written, error, err, "zápis do modulu proběhl, v deníku chybí jeho výsledek");
}

bool JournalledWrite::Reported(bool written, const std::string& error, std::ostream& err,
                               const char* consequence) const {
    if (written) {
        return true;
    }
    err << "rt417ctl: deník " << write_.Path() << " nelze zapsat: "
        << (write_.Path().empty() ? std::string("není známo kam (chybí HOME), viz --journal")
                                  : error)
        << "; " << consequence << '\n';
    return false;
}

void AddJournalOption(CLI::App& app, Options& options) {
    AddValueOption(
        app, "--journal",
        [&options](const std::string&, const std::string& text) { options.journal = text; },
        "deník zápisů (výchozí $RT417_JOURNAL, $XDG_STATE_HOME/rt417/journal.jsonl)", "FILE")
        ->group("Volby rozhraní (platí pro každý příkaz)");
}

} // namespace cli
