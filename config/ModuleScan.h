#pragma once
// Looking for modules on an open link: an identification read at every address of a range, at
// each baud rate asked for. One sequence for the command line and the Tools menu; progress,
// stopping and what was found are the caller's callbacks.

#include "link/LinkTarget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace config {

// SetConfig's mode for the module's line (8 data bits, no parity, 1 stop bit).
inline constexpr uint32_t kLineMode = 2;

struct TScanRequest {
    uint8_t kind = 0;
    uint32_t handle = 0;
    uint8_t firstAddress = 0;
    uint8_t lastAddress = 255;
    std::vector<uint8_t> baudIndexes; // in the order tried
};

struct TScanHit {
    uint8_t address = 0;
    uint8_t baudIndex = 0;
    std::string ident; // UTF-8, as the connection dialog reads it: "NAME v.VER"
};

struct TScanCallbacks {
    // Before every attempt: the address and baud index about to be tried, and the share of all
    // attempts done so far (0-100).
    std::function<void(uint8_t address, uint8_t baudIndex, int percent)> attempt;
    std::function<void(const TScanHit& hit)> found;
    // Asked before every attempt; true ends the scan there.
    std::function<bool()> stop;
};

struct TScanResult {
    // A baud rate the link refused (SetConfig's result code); the scan ends there. 0 otherwise:
    // modules that do not answer are no failure.
    uint8_t code = 0;
    bool stopped = false;
    std::vector<TScanHit> hits;
};

TScanResult ScanModules(const TScanRequest& request, const TScanCallbacks& callbacks = {});

// Sets the link to a baud index (rate and timing of the baud table).
uint32_t ConfigureLink(uint8_t kind, uint32_t handle, uint8_t baudIndex);

// Reads the identification of the target's module (three transactions): "NAME v.VER" in
// UTF-8, one character per byte. Gives the first failed transaction's result code, or 0.
uint8_t ReadModuleIdent(const TLinkTarget& target, std::string& ident);

} // namespace config
