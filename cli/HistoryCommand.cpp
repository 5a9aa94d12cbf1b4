// history: the journal of writes, each write once with its outcome.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/Output.h"
#include "journal/Read.h"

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
        // A step that writes nothing (a restart awaited, a check) says what it found.
        return entry.detail.empty() ? "zapsáno, ověřeno čtením" : entry.detail;
    case journal::Outcome::Failed:
        return "selhalo" + (entry.detail.empty() ? std::string() : ": " + entry.detail);
    case journal::Outcome::Interrupted:
        return "přerušeno, výsledek neznámý" +
               (entry.detail.empty() ? std::string() : ": " + entry.detail);
    }
    return {};
}

void PrintEntry(std::ostream& out, const journal::Entry& entry) {
    out << entry.time << ' ' << entry.program << ' ' << entry.operation << ", modul "
        << entry.address;
    if (!entry.ident.empty()) {
        out << " (" << entry.ident << ")";
    }
    out << ", " << entry.link << ": " << OutcomeText(entry) << '\n';
    for (const journal::Change& change : entry.changes) {
        out << "  " << change.name << ": " << ValueText(change.before) << " -> "
            << ValueText(change.after) << '\n';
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
