#pragma once
// Reading and writing one module register (one byte), each write checked by reading it back.

#include "links/LinkTarget.h"
#include "protocol/ModuleCommands.h"

#include <cstdint>
#include <functional>

namespace links {

// The result code, whole, of a register read (command 102, D1 = D2 = register); value is D3 of
// the answer on success and untouched otherwise. A window shows WindowCode of it.
uint32_t RegisterRead(const LinkTarget& target, uint8_t reg, uint8_t& value);

struct RegisterWriteResult {
    uint32_t code = 0;     // result code of the failed transaction, whole; 0 when both succeeded
    bool mismatch = false; // both succeeded but the value read back differs
    bool Ok() const { return code == 0 && !mismatch; }
};

// Register write (command 103, D1 = D2 = register, D3 = D4 = value), then betweenWriteAndRead
// (when given), then the read-back. A failed write sends no read-back.
RegisterWriteResult
RegisterWrite(const LinkTarget& target, uint8_t reg, uint8_t value,
              protocol::ReadBackRequest readBack = protocol::ReadBackRequest::Zero,
              const std::function<void()>& betweenWriteAndRead = {});

} // namespace links
