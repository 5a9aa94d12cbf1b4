#pragma once
// Opening a link and identifying the module behind it, in the connection dialog's order: Init,
// the check that Init issued a handle, SetConfig, then three identification reads. A failure
// after Init closes the link again with Done. A program that serves several modules on one link
// (the bridge) opens it with Session::Open alone and identifies each module itself.

#include "data/ProgramData.h"
#include "links/LinkTarget.h"
#include "links/Result.h"

#include <cstdint>
#include <functional>
#include <string>

namespace links {

class Session;

enum class ConnectStep {
    Init,
    SetConfig,
    Identify, // one of the three identification reads
};

struct ConnectRequest {
    uint8_t kind = 0;
    uint8_t address = 0;   // module address the identification reads go to
    uint32_t baudRate = 0; // Bd, for SetConfig
    uint32_t timing = 0;   // link timing value for SetConfig
    uint32_t mode = 2;
    // The parameter cells as the record holds them. For kind 4, cell 0 is filled at the call
    // with the address of a Windows-1250 copy of ipAddress, valid during Init only.
    driver_abi::OpenCells params{};
    std::string ipAddress; // UTF-8; kind 4 only
    // What the handle variable holds when Init is called (the tool passes the record's).
    uint32_t handle = 0;
    // false: Init alone, SetConfig left to the caller (a scan sets the rate for each attempt).
    bool setConfig = true;
    // The identification reads' codes narrowed as the tool's windows take them (WindowCode).
    bool windowCodes = false;
};

struct ConnectResult {
    Result result; // the failed call's code and text; code 0 when none failed
    ConnectStep step = ConnectStep::Init; // the step that failed, or the last one on success
    std::string identBytes; // on success: part 0, part 1, " v.", part 2 (15 bytes, Windows-1250)

    bool Ok() const { return result.Ok(); }
};

// Told right after each call, before anything else happens, with its code and message text
// (taken for every code, 0 included, while an observer listens); not told of the handle check.
using ConnectObserver = std::function<void(ConnectStep step, const Result& call)>;

// The first part of the sequence on a session: a link open on it is closed, then Init, the
// handle check and SetConfig (request.address becomes the session's module address). On success
// the link is open and step is SetConfig; identBytes stays empty. On failure nothing is left
// open: an Init that succeeds without a handle gives 10 with NoHandleText, a failed SetConfig
// closes the link (the session's Handle() then tells what Done left).
ConnectResult ConnectLink(Session& session, const ConnectRequest& request,
                          const ConnectObserver& observer = {});

// The whole sequence: ConnectLink, then the identification of request.address. A failed
// identification closes the link as above.
ConnectResult ConnectAndIdentify(Session& session, const ConnectRequest& request,
                                 const ConnectObserver& observer = {});

// The identification of the target's module: three reads (command 200, index 0-2), D0 carried
// over from one answer into the next request, D1-D4 of each answer four characters, a zero byte
// included. identBytes: part 0, part 1, " v.", part 2 (Windows-1250). Gives the first failed
// read's code (narrowed by WindowCode when windowCodes), or 0; afterEach hears every read's.
uint32_t ReadIdentBytes(const LinkTarget& target, std::string& identBytes,
                        const std::function<void(uint32_t code)>& afterEach = {},
                        bool windowCodes = false);

// The tool's own text for an Init that returned 0 without a handle.
std::string NoHandleText(uint8_t kind);

} // namespace links
