#pragma once
// The desktop tool's one link: a session on the default binding (so the tool's LinkInit,
// LinkSend, ... reach the same library), held for the run by the main window, and the program
// data record's link fields kept in step with it. Every change of the link goes through here, so
// the record cannot tell another story than the session: while the link is open, Connected is
// set, LinkHandle is its handle and LinkKind and ModuleAddress name it; once it is closed,
// Connected is clear and LinkHandle holds what Done left. A successful connection also records
// what describes it (ModuleIdent, BaudRate, StatusText).

#include "data/ProgramData.h"
#include "links/ConnectAndIdentify.h"
#include "links/LinkTarget.h"
#include "links/Result.h"
#include "links/Session.h"

#include <cstdint>
#include <optional>
#include <string>

namespace links {

class RecordSession {
public:
    // The record must outlive the session.
    explicit RecordSession(data::TData& record);
    RecordSession(data::TData& record, LinkBinding& binding);
    // Closes an open link.
    ~RecordSession();
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // The connection dialog's sequence (ConnectAndIdentify), Init given the record's LinkHandle;
    // a link open before is closed first. On success the record describes the new link:
    // Connected, LinkHandle, LinkKind, ModuleAddress, ModuleIdent (UTF-8), BaudRate and
    // StatusText "V pořádku". On failure Connected is clear; LinkHandle is what Done left when
    // a step after Init closed the link, and stays as it was after a failed Init.
    ConnectResult Connect(ConnectRequest request, const ConnectObserver& observer = {});
    // Opens the link without identifying a module (ConnectLink); on success Connected,
    // LinkHandle, LinkKind and ModuleAddress name it, failures as for Connect.
    ConnectResult Open(ConnectRequest request);
    // Closes an open link (Done through the binding): LinkHandle := what Done left, Connected
    // cleared. Nothing happens when no link is open.
    Result Close();
    // Another module on the open link becomes the connected one (found by a scan): its address,
    // baud rate and identification (UTF-8).
    void TakeModule(uint8_t address, uint32_t baudRate, const std::string& ident);

    // The connection test on the record: the link's target when Connected is set, LinkHandle is
    // non-zero and the session holds that link open; nothing otherwise.
    std::optional<LinkTarget> UsableTarget() const;
    // Where the session's transactions go (handle 0 when no link is open).
    LinkTarget Target() const { return session_.Target(); }
    const Session& Link() const { return session_; }
    data::TData& Record() const { return record_; }

private:
    // The record after a sequence that ended on this request.
    void Mirror(const ConnectRequest& request, const ConnectResult& result);

    data::TData& record_;
    Session session_;
};

} // namespace links
