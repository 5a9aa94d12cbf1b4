#pragma once
// One request to the module and its answer; the only routine that sends anything to a module.

#include "links/LinkBinding.h"
#include "links/LinkTarget.h"
#include "protocol/ModuleCommands.h"

#include <array>
#include <cstdint>

namespace links {

// D0-D4 of a request, and of its answer.
using DataBytes = std::array<uint8_t, 5>;

// One request to the module at address: d goes out, and comes back as the answer's D0-D4 on
// success, all 0 on failure. The outcome whole: Send's return value, else its result cell.
uint32_t Exchange(LinkBinding& binding, uint32_t handle, uint8_t address, uint8_t command,
                  uint8_t index, DataBytes& d);
// The same to a target's module, through its binding (the default binding when it names none:
// 10 for a kind above 4). Handle 0 sends nothing and gives 10.
uint32_t Exchange(const LinkTarget& target, uint8_t command, uint8_t index, DataBytes& d);

// The tool's transaction, for its windows.

// Handle 0 sends nothing and leaves result and d0-d4 as given. Otherwise result is the outcome
// narrowed by WindowCode, and d0-d4 the answer's bytes on success, all 0 on failure.
// Sent through LinkSend, on the default binding.
void ModuleTransaction(uint8_t kind, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer);

// The same through a binding of the caller's (which knows its kind).
void ModuleTransaction(LinkBinding& binding, uint32_t handle, uint8_t address, uint8_t command,
                       uint8_t index, uint8_t& d0, uint8_t& d1, uint8_t& d2, uint8_t& d3,
                       uint8_t& d4, uint8_t& result, TransferBlock& answer);

// The same to a target's module, through its binding (the default binding when it names none).
void ModuleTransaction(const LinkTarget& target, uint8_t command, uint8_t index, uint8_t& d0,
                       uint8_t& d1, uint8_t& d2, uint8_t& d3, uint8_t& d4, uint8_t& result,
                       TransferBlock& answer);

} // namespace links
