#pragma once
// One open link, owned: the binding it is open on, its kind, its handle and the module address
// its transactions go to. Closed when the session ends. Every program opens its links through
// one: rt417ctl one per run, the bridge one per bus, the desktop tool one for the run, held with
// the program data record in step (RecordSession.h) and handed to its windows.

#include "links/ConnectAndIdentify.h"
#include "links/LinkBinding.h"
#include "links/LinkTarget.h"
#include "links/ModuleTransaction.h"
#include "links/Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace links {

class Session {
public:
    // On a binding of its own, loading from the folder the default binding loads from: a
    // program with several links holds one session per link.
    Session();
    // On a binding the caller keeps alive longer (the tool's default binding).
    explicit Session(LinkBinding& binding);
    ~Session();
    Session(Session&& other) noexcept;
    Session& operator=(Session&& other) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ConnectLink on this session: Init, the check for a handle, SetConfig; a link open before
    // is closed first, and on failure nothing is left open. The failed call's code and text.
    Result Open(const ConnectRequest& request, const ConnectObserver& observer = {});
    // Takes over a link opened before on the session's binding, to use and to close.
    void Adopt(uint8_t kind, uint32_t handle, uint8_t address);
    // Gives the link up without closing it; the handle it had.
    uint32_t Release();
    // Done, when a link is open (0 otherwise); the binding releases its library whatever Done
    // gives. Handle() then tells what Done left in the handle.
    Result Close();

    Result SetConfig(uint32_t baud, uint32_t timing, uint32_t mode);
    // One transaction with the session's module: d out, the answer's D0-D4 back (all 0 on
    // failure). The text is taken for a failure only. 10 when no link is open.
    Result Transact(uint8_t command, uint8_t index, DataBytes& d);
    // The message text of a code, from the bound library or the binding.
    std::string MessageText(uint32_t code) const;
    // A call's code as its result: success as it is, a failure with its text, taken now, while
    // the link that gave it is still open.
    Result Outcome(uint32_t code) const;

    bool IsOpen() const { return open_; }
    uint8_t Kind() const { return kind_; }
    uint32_t Handle() const { return handle_; }
    uint8_t Address() const { return address_; }
    void SetAddress(uint8_t address) { address_ = address; }
    LinkBinding& Binding() { return *binding_; }
    // Where the transactions of an operation on the session's module go.
    LinkTarget Target() const;

private:
    std::unique_ptr<LinkBinding> own_; // null when the binding is the caller's
    LinkBinding* binding_;
    uint8_t kind_ = 0;
    uint32_t handle_ = 0;
    uint8_t address_ = 0;
    bool open_ = false;
};

} // namespace links
