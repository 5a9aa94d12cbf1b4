/*
 * Supplies what a journalled write needs from the command line: the journal's path, the facts of
 * its entry and the report of a refusal. CliWrite takes the link, address and identification from
 * the session, and JournalReported later turns the recorded result into a message and a bool.
 */
#include "cli/JournalledWrite.h"

#include "cli/OptionValues.h"
#include "cli/Output.h"
#include "config/model/LinkChoice.h"
#include "journal/Place.h"

namespace cli {

std::string JournalPath(const Options& options) {
    // An empty options.journal counts as not given. RunHistory calls this too, so reading and
    // writing agree on the file.
    return options.journal.empty() ? journal::UserJournalPath(journal::ProcessEnvironment())
                                   : options.journal;
}

journal::Write CliWrite(const Options& options, const Session& session, std::string operation) {
    const data::TData& record = session.Record();
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    return journal::Write(
        JournalPath(options),
        config::ops::EntryFor(link ? config::model::LinkChoiceText(*link) : std::string("?"),
                              record.ModuleAddress, Printable(session.Ident()), "rt417ctl",
                              std::move(operation)));
}

bool JournalReported(const config::ops::Recorded& recorded, std::ostream& err) {
    // A write that has begun with an empty path passes even when unfinished. So below, a begun
    // write always has a path and lacks only its outcome, while an empty path means that nothing
    // was begun.
    if (recorded.begun && (recorded.finished || recorded.path.empty())) {
        return true;
    }
    err << "rt417ctl: deník " << recorded.path << " nelze zapsat: "
        << (recorded.path.empty() ? std::string("není známo kam (chybí HOME), viz --journal")
                                  : recorded.error)
        << "; "
        << (recorded.begun ? "zápis do modulu proběhl, v deníku chybí jeho výsledek"
                           : "do modulu nic nezapsáno")
        << '\n';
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
