/*
 * Makes journal entries and runs a write between the two appends that put it on record. ToolWrite
 * joins the user's journal path with an entry from EntryFor; RunOnRecord takes such a write,
 * begins it, calls send and finishes it with what send returned.
 */
#include "config/ops/OnRecord.h"

#include "config/model/LinkChoice.h"
#include "journal/Place.h"

#include <algorithm>
#include <optional>

namespace config::ops {

journal::Entry EntryFor(std::string link, uint8_t address, std::string ident, std::string program,
                        std::string operation) {
    journal::Entry entry;
    entry.program = std::move(program);
    entry.operation = std::move(operation);
    entry.link = std::move(link);
    entry.address = address;
    entry.ident = std::move(ident);
    // The identification may carry the zero bytes of a short text.
    std::replace(entry.ident.begin(), entry.ident.end(), '\0', ' ');
    return entry;
}

journal::Entry EntryFor(const data::TData& record, uint8_t address, std::string program,
                        std::string operation) {
    const std::optional<model::LinkChoice> link = model::LinkChoiceOf(record);
    // A record that yields no link choice still gets an entry, with "?" as its link.
    return EntryFor(link ? model::LinkChoiceText(*link) : std::string("?"), address,
                    record.ModuleIdent, std::move(program), std::move(operation));
}

journal::Write ToolWrite(const data::TData& record, uint8_t address, std::string operation) {
    return journal::Write(journal::UserJournalPath(journal::ProcessEnvironment()),
                          EntryFor(record, address, kToolProgram, std::move(operation)));
}

Recorded RunOnRecord(journal::Write* write, std::vector<journal::Change> planned,
                     const std::function<Sent()>& send) {
    Recorded recorded;
    // Without a journal, send's result is dropped and finished stays false, so a caller needing
    // the outcome has to capture it inside send.
    if (write == nullptr) {
        recorded.begun = true;
        send();
        return recorded;
    }
    recorded.path = write->Path();
    if (recorded.path.empty()) {
        recorded.error = "no journal can be named (no HOME); set RT417_JOURNAL";
        return recorded;
    }
    // Begin has to succeed before send runs, so that an interrupted program leaves a trace of what
    // it had planned.
    recorded.begun = write->Begin(std::move(planned), recorded.error);
    if (!recorded.begun) {
        return recorded;
    }
    Sent sent = send();
    recorded.finished = write->Finish(sent.outcome, std::move(sent.done), sent.detail,
                                      recorded.error, std::move(sent.notWritten));
    return recorded;
}

} // namespace config::ops
