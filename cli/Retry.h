#pragma once
// Transactions repeated when an answer was lost or damaged. Every transaction rt417ctl repeats
// is safe to repeat: reads change nothing, writes set a value (never add to one) and a
// configuration write is checked by reading it back.

#include "cli/Session.h"
#include "config/ops/GroupTransfer.h"

#include <cstdint>

namespace cli {

// Whether a result code says the answer was lost or damaged on the way (not refused).
bool Repeatable(uint32_t code);

// One transaction of session, sent again up to retries times while Repeatable.
uint32_t TransactWithRetries(Session& session, uint32_t retries, uint8_t command, uint8_t index,
                             DataBytes& d);

// Group transfer callbacks that repeat each step up to retries times while Repeatable.
config::ops::TransferCallbacks RetryingCallbacks(uint32_t retries);

} // namespace cli
