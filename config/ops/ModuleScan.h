#pragma once
// Looking for modules on an open link: an identification read at every address of a range, at
// each baud rate asked for. One sequence for the command line and the Tools menu; progress,
// stopping and what was found are the caller's callbacks.

#include "links/LinkBinding.h"
#include "links/LinkTarget.h"
#include "links/Session.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace config::ops {

// SetConfig's mode for the module's line (8 data bits, no parity, 1 stop bit).
inline constexpr uint32_t kLineMode = 2;

struct ScanRequest {
    uint8_t kind = 0;
    uint32_t handle = 0;
    // The binding the link is open on; null for the default binding.
    links::LinkBinding* binding = nullptr;
    uint8_t firstAddress = 0;
    uint8_t lastAddress = 255;
    std::vector<uint8_t> baudIndexes; // in the order tried
};

struct ScanHit {
    uint8_t address = 0;
    uint8_t baudIndex = 0;
    std::string ident; // UTF-8, as the connection dialog reads it: "NAME v.VER"
};

struct ScanCallbacks {
    // Before every attempt: the address and baud index about to be tried, and the share of all
    // attempts done so far (0-100).
    std::function<void(uint8_t address, uint8_t baudIndex, int percent)> attempt;
    std::function<void(const ScanHit& hit)> found;
    // Asked before every attempt; true ends the scan there.
    std::function<bool()> stop;
};

struct ScanResult {
    // A baud rate the link refused (SetConfig's result code, whole); the scan ends there. 0
    // otherwise: modules that do not answer are no failure.
    uint32_t code = 0;
    bool stopped = false;
    std::vector<ScanHit> hits;
};

ScanResult ScanModules(const ScanRequest& request, const ScanCallbacks& callbacks = {});

// The baud index a module leaves the factory with (9600 Bd).
inline constexpr uint8_t kFactoryBaudIndex = 4;

// The baud indexes in the order a search for one module tries them: the factory rate first,
// where a module not yet set up answers, then the rest in their order.
std::vector<uint8_t> FactoryRateFirst(std::vector<uint8_t> baudIndexes);

// Sets the link to a baud index (rate and timing of the baud table), on the given binding (the
// default binding when null).
uint32_t ConfigureLink(uint8_t kind, uint32_t handle, uint8_t baudIndex,
                       links::LinkBinding* binding = nullptr);

// Reads the identification of the target's module (three transactions, on the target's
// binding): "NAME v.VER" in UTF-8, one character per byte, read as the connection dialog reads
// it (ReadIdentBytes). Gives the first failed transaction's result code, whole, or 0.
uint32_t ReadModuleIdent(const links::LinkTarget& target, std::string& ident);

// A link to the LAN converter of the record's open link, with a time-out of its own, for a scan
// whose attempts should wait shorter or longer than the open link does. Only a UDP link can:
// its time-out is a parameter of Init, while a serial driver sets its deadline from the baud
// rate (the wire time of both frames, the module's turnaround and a margin), which SetConfig's
// timing value does not change. The link has a binding of its own, so the open link and the
// default binding stay as they are; both links go through the one driver library, which takes
// one call at a time under the kind's lock unless it declares itself concurrent. Closed when the
// object ends.
class ScanLink {
public:
    // Opens the link (kind 4 only: 10 for another kind), Init alone; the failure's code and text.
    links::Result Open(const data::TData& record, uint32_t timeoutMs);
    uint32_t Handle() const { return session_.Handle(); }
    links::LinkBinding& Binding() { return session_.Binding(); }

private:
    links::Session session_; // a binding of its own
};

} // namespace config::ops
