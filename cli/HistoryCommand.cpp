// history: the journal of writes, each write once with its outcome.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/Output.h"
#include "journal/Read.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

std::string ValueText(const nlohmann::json& value) {
    if (value.is_null()) {
        return "?";
    }
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string OutcomeText(const journal::Entry& entry) {
    switch (entry.outcome) {
    case journal::Outcome::Ok:
        // A step that writes nothing (a restart awaited, a check) says what it found; outputs
        // and a status clear are sent and answered, never read back.
        if (!entry.detail.empty()) {
            return entry.detail;
        }
        return journal::ConfirmedByReading(entry) ? "zapsáno, ověřeno čtením" : "zapsáno";
    case journal::Outcome::Failed:
        return "selhalo" + (entry.detail.empty() ? std::string() : ": " + entry.detail);
    case journal::Outcome::Interrupted:
        return "přerušeno, výsledek neznámý" +
               (entry.detail.empty() ? std::string() : ": " + entry.detail);
    }
    return {};
}

// Every text of an entry is shown through platform::Printable: a journal's line may hold a line
// end or an escape sequence (a profile's file name, a module's identification), which must
// neither act on the terminal nor pass for an entry of its own.
void PrintEntry(std::ostream& out, const journal::Entry& entry) {
    using platform::Printable;
    out << Printable(entry.time) << ' ' << Printable(entry.program) << ' '
        << Printable(entry.operation) << ", modul " << entry.address;
    if (!entry.ident.empty()) {
        out << " (" << Printable(entry.ident) << ")";
    }
    out << ", " << Printable(entry.link) << ": " << Printable(OutcomeText(entry)) << '\n';
    for (const journal::Change& change : entry.changes) {
        out << "  " << Printable(change.name) << ": " << Printable(ValueText(change.before))
            << " -> " << Printable(ValueText(change.after)) << '\n';
    }
    if (!entry.notWritten.empty()) {
        out << "  nezapsáno: ";
        for (std::size_t i = 0; i < entry.notWritten.size(); ++i) {
            out << (i == 0 ? "" : ", ") << Printable(entry.notWritten[i]);
        }
        out << '\n';
    }
}

} // namespace

int RunHistory(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string path = JournalPath(options);
    if (path.empty()) {
        err << "rt417ctl: deník není známo kde hledat (chybí HOME), viz --journal\n";
        return kExitUsage;
    }
    journal::Contents contents;
    std::string error;
    if (!journal::Read(path, contents, error)) {
        err << "rt417ctl: deník " << path << " nelze číst: " << error << '\n';
        return kExitFailed;
    }
    for (const journal::SkippedLine& skipped : contents.skipped) {
        err << "rt417ctl: varování: deník " << path << ", řádek " << skipped.line << " přeskočen ("
            << skipped.reason << ")\n";
    }
    journal::Filter filter;
    if (options.link.address) {
        filter.address = *options.link.address;
    }
    filter.since = options.since;
    const std::vector<journal::Entry> entries =
        journal::Select(journal::Settled(contents.entries), filter);
    if (options.json) {
        nlohmann::json document = nlohmann::json::array();
        for (const journal::Entry& entry : entries) {
            document.push_back(journal::ToJson(entry));
        }
        PrintJson(out, {{"journal", path}, {"entries", document}});
        return kExitOk;
    }
    for (const journal::Entry& entry : entries) {
        PrintEntry(out, entry);
    }
    return kExitOk;
}

} // namespace cli
