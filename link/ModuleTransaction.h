#pragma once
// One request to the module and its answer; the only routine that sends anything to a module.

#include "link/LinkBinding.h"
#include "link/LinkTarget.h"
#include "protocol/ModuleCommands.h"

#include <cstdint>

// Handle 0 sends nothing and leaves result and d0-d4 as given. Otherwise result is the low 8
// bits of the outcome (255 for a failure whose low 8 bits are 0), and d0-d4 the answer's bytes
// on success, all 0 on failure. Sent through LinkSend, on the default binding.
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
