/*
 * Names an entry from the program data record and runs a write between its two journal entries.
 * RunOnRecord goes in a fixed order: path, Begin, send, Finish, and a failure before send means
 * the module is not touched.
 */
#include "journal/OnRecord.h"

#include "config/model/LinkChoice.h"
#include "journal/Place.h"

#include <algorithm>
#include <optional>

namespace journal {

Entry EntryFor(const data::TData& record, uint8_t address, std::string program,
               std::string operation) {
    const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
    Entry entry;
    entry.program = std::move(program);
    entry.operation = std::move(operation);
    // A record without a valid link still gets an entry, with "?" for the link.
    entry.link = link ? config::model::LinkChoiceText(*link) : std::string("?");
    entry.address = address;
    entry.ident = record.ModuleIdent;
    // The identification may carry the zero bytes of a short text.
    std::replace(entry.ident.begin(), entry.ident.end(), '\0', ' ');
    return entry;
}

Write ToolWrite(const data::TData& record, uint8_t address, std::string operation) {
    return Write(UserJournalPath(ProcessEnvironment()),
                 EntryFor(record, address, kToolProgram, std::move(operation)));
}

Recorded RunOnRecord(Write& write, std::vector<Change> planned, const std::function<Sent()>& send) {
    Recorded recorded;
    recorded.path = write.Path();
    // Checked before Begin, so that the error tells the user what to set.
    if (recorded.path.empty()) {
        recorded.error = "no journal can be named (no HOME); set RT417_JOURNAL";
        return recorded;
    }
    recorded.begun = write.Begin(std::move(planned), recorded.error);
    if (!recorded.begun) {
        return recorded;
    }
    Sent sent = send();
    // By now the module may have changed: begun with finished false means the write ran but its
    // final entry is missing.
    recorded.finished =
        write.Finish(sent.outcome, std::move(sent.done), sent.detail, recorded.error);
    return recorded;
}

} // namespace journal
