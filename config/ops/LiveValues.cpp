/*
 * Reads live values and the status word through one shared exchange that repeats lost answers. The
 * frequency reading stops at its first failure and keeps what it already has.
 */
#include "config/ops/LiveValues.h"

#include "links/ResultCodes.h"

namespace config::ops {

uint32_t ExchangeWithRetries(const links::LinkTarget& target, uint8_t command, uint8_t index,
                             links::DataBytes& d, uint32_t retries) {
    // The exchange overwrites d with the answer, so the request is kept to be restored before each
    // repeat.
    const links::DataBytes request = d;
    uint32_t code = links::Exchange(target, command, index, d);
    // With retries 2 at most three exchanges are made. A code that does not mean a lost answer
    // ends the loop immediately.
    for (uint32_t repeat = 0; repeat < retries && links::AnswerLost(code); ++repeat) {
        d = request;
        code = links::Exchange(target, command, index, d);
    }
    return code;
}

FrequencyReading ReadFrequencyInput(const links::LinkTarget& target, uint32_t retries,
                                    const AfterEachRead& afterEach) {
    FrequencyReading reading;
    for (std::size_t i = 0; i < kFrequencyValues; ++i) {
        links::DataBytes d{};
        const uint32_t code =
            ExchangeWithRetries(target, protocol::kCmdReadLive, kFrequencyIndexes[i], d, retries);
        const DecimalBytes bytes = {d[1], d[2], d[3], d[4]};
        // Called before the failure check, so the caller hears of the failed read too.
        if (afterEach) {
            afterEach(i, code, bytes);
        }
        if (code != 0) {
            reading.code = code;
            reading.failed = i;
            break;
        }
        reading.values[i] = bytes;
    }
    return reading;
}

uint32_t StatusWordOf(const links::DataBytes& d) {
    // D1 0x01 and D2 0x02 give 0x0201. The casts come before the shifts so that a D4 of 0x80 or
    // more does not shift into the sign bit of an int.
    return static_cast<uint32_t>(d[1]) | static_cast<uint32_t>(d[2]) << 8 |
           static_cast<uint32_t>(d[3]) << 16 | static_cast<uint32_t>(d[4]) << 24;
}

uint32_t ReadStatusWord(const links::LinkTarget& target, uint32_t& word, uint32_t retries) {
    links::DataBytes d{};
    const uint32_t code = ExchangeWithRetries(target, protocol::kCmdReadStatus, 0, d, retries);
    word = code == 0 ? StatusWordOf(d) : 0;
    return code;
}

} // namespace config::ops
