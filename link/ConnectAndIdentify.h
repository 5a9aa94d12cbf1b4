#pragma once
// Opening a link and identifying the module behind it, in the connection dialog's order:
// LinkInit, the check that Init issued a handle, SetConfig, then three identification reads.
// A failure after Init closes the link again with Done. The caller is told after each call, so
// it can take that call's message text at the moment the dialog always has. A program that
// serves several modules on one link (the bridge) opens it with ConnectLink alone and
// identifies each module itself.

#include "data/ProgramData.h"

#include <cstdint>
#include <functional>
#include <string>

class LinkBinding;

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
};

struct ConnectResult {
    uint32_t code = 0;     // the failed call's result code; 0 when none failed
    bool noHandle = false; // Init returned 0 without issuing a handle (nothing usable opened)
    ConnectStep step = ConnectStep::Init; // the step that failed, or the last one on success
    std::string identBytes; // on success: part 0, part 1, " v.", part 2 (15 bytes, Windows-1250)

    bool Ok() const { return code == 0 && !noHandle; }
};

// Called right after each call with its result code (for an identification read, its low 8
// bits), before anything else happens; not called for the handle check.
using ConnectObserver = std::function<void(ConnectStep step, uint32_t code)>;

// The first part of the sequence: Init, the handle check and SetConfig (request.address is not
// used). On success the link is open and step is SetConfig; identBytes stays empty.
ConnectResult ConnectLink(const ConnectRequest& request, uint32_t& handle,
                          const ConnectObserver& observer = {}, LinkBinding* binding = nullptr);

// handle carries the link handle in and out: Init stores the new one, a closing Done stores
// what Done leaves. Runs on the given binding (the default binding when null).
ConnectResult ConnectAndIdentify(const ConnectRequest& request, uint32_t& handle,
                                 const ConnectObserver& observer = {},
                                 LinkBinding* binding = nullptr);

// The tool's own text for an Init that returned 0 without a handle.
std::string NoHandleText(uint8_t kind);
