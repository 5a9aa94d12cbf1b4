#pragma once
// Reading the module's live values, one operation per job for the windows, rt417ctl and the
// bridge: the frequency input's three values and the status register word. The callers only
// present what was read; none sequences these transactions of its own.

#include "links/LinkTarget.h"
#include "links/ModuleTransaction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace config::ops {

// D1-D4 of an answer: a module decimal number as the module sent it.
using DecimalBytes = std::array<uint8_t, 4>;

// The frequency input's values in the order they are read: frequency (Hz), period (s), the
// converted value (frequency x K1 / K2).
inline constexpr std::size_t kFrequencyValues = 3;
inline constexpr std::array<uint8_t, kFrequencyValues> kFrequencyIndexes = {
    protocol::kLiveFrequency, protocol::kLivePeriod, protocol::kLiveConverted};

struct FrequencyReading {
    // The values read, in the order of kFrequencyIndexes; from the failed one on, none.
    std::array<std::optional<DecimalBytes>, kFrequencyValues> values{};
    // The result code, whole, of the read that ended the reading; 0 when all three were read.
    uint32_t code = 0;
    // Which value that was (an index of values); kFrequencyValues when none failed.
    std::size_t failed = kFrequencyValues;

    bool Complete() const { return code == 0; }
};

// Called after each value's read with its index, the result code whole and, when that is 0,
// the value: a window that fetches a message text after every transaction does it here, in
// the transactions' order.
using AfterEachRead =
    std::function<void(std::size_t value, uint32_t code, const DecimalBytes& bytes)>;

// Frequency, period and converted value, one transaction each (command 0, D0-D4 all 0) in
// that order. The first that fails ends the reading: the values after it are not asked for
// (the module refuses the converted value while K2 is 0, which leaves the other two read). A
// transaction whose answer was lost or damaged is sent again up to retries times.
FrequencyReading ReadFrequencyInput(const links::LinkTarget& target, uint32_t retries = 0,
                                    const AfterEachRead& afterEach = nullptr);

// The status register's word: bit n of D1-D4 read as one little-endian number (D1 holds bits
// 0-7). The result code whole; word is 0 on failure.
uint32_t ReadStatusWord(const links::LinkTarget& target, uint32_t& word, uint32_t retries = 0);

// The word of a status answer's D1-D4.
uint32_t StatusWordOf(const links::DataBytes& d);

// One transaction to the target's module, sent again up to retries times while its answer was
// lost or damaged; d goes out and comes back as the answer's D0-D4 (all 0 on failure).
uint32_t ExchangeWithRetries(const links::LinkTarget& target, uint8_t command, uint8_t index,
                             links::DataBytes& d, uint32_t retries);

} // namespace config::ops
