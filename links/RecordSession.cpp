/*
 * Drives one link session and copies its outcome into the program data record. Connect and Open
 * first close an open link, then run their sequence and let Mirror write the link fields. The
 * session changes first and the record follows.
 */
#include "links/RecordSession.h"

#include "links/LinkBinding.h"
#include "platform/Win1250.h"

namespace links {

RecordSession::RecordSession(data::TData& record) : RecordSession(record, DefaultLinkBinding()) {}

RecordSession::RecordSession(data::TData& record, LinkBinding& binding)
    : record_(record), session_(binding) {}

RecordSession::~RecordSession() {
    Close();
}

ConnectResult RecordSession::Connect(ConnectRequest request, const ConnectObserver& observer) {
    Close();
    // Read only after Close, which may just have replaced LinkHandle with what Done left.
    request.handle = record_.LinkHandle;
    const ConnectResult result = ConnectAndIdentify(session_, request, observer);
    Mirror(request, result);
    if (result.Ok()) {
        // The identification arrives as Windows-1250 bytes, while the record keeps UTF-8. A failed
        // attempt leaves the previous text and baud rate in place.
        record_.ModuleIdent = platform::Win1250ToUtf8(result.identBytes);
        record_.BaudRate = request.baudRate;
        record_.StatusText = data::kProgramStatusMessages[0];
    }
    return result;
}

ConnectResult RecordSession::Open(ConnectRequest request) {
    Close();
    request.handle = record_.LinkHandle;
    const ConnectResult result = ConnectLink(session_, request);
    Mirror(request, result);
    return result;
}

void RecordSession::Mirror(const ConnectRequest& request, const ConnectResult& result) {
    if (result.Ok()) {
        record_.LinkKind = request.kind;
        record_.ModuleAddress = session_.Address();
        record_.LinkHandle = session_.Handle();
        record_.Connected = true;
        return;
    }
    // A failed Init opened nothing and leaves the record's handle; a later step closed the link.
    if (result.step != ConnectStep::Init) {
        record_.LinkHandle = session_.Handle();
    }
    // After a failed Init a non-zero LinkHandle can remain, so the handle alone does not prove an
    // open link.
    record_.Connected = false;
}

Result RecordSession::Close() {
    // A repeated Close, such as the destructor's after an explicit one, returns code 0 and leaves
    // the record alone.
    if (!session_.IsOpen()) {
        return {};
    }
    const Result closed = session_.Close();
    record_.LinkHandle = session_.Handle();
    record_.Connected = false;
    return closed;
}

void RecordSession::TakeModule(uint8_t address, uint32_t baudRate, const std::string& ident) {
    // The session must change along with the record, since UsableTarget takes its target from the
    // session.
    session_.SetAddress(address);
    record_.ModuleAddress = address;
    record_.BaudRate = baudRate;
    record_.ModuleIdent = ident;
}

std::optional<LinkTarget> RecordSession::UsableTarget() const {
    if (!record_.Connected || record_.LinkHandle == 0 || !session_.IsOpen()) {
        return std::nullopt;
    }
    return session_.Target();
}

} // namespace links
