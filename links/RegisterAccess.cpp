/*
 * Reads and writes one module register through Exchange. RegisterRead and the check after a write
 * share ReadBack, and both directions use RegisterTransaction for the byte layout.
 */
#include "links/RegisterAccess.h"

#include "links/ModuleTransaction.h"

namespace links {

namespace {

// One register transaction: D0 = 0, D1 = D2 = register, D3 = D4 = data. Gives D3 of the answer.
uint32_t RegisterTransaction(const LinkTarget& target, uint8_t command, uint8_t reg, uint8_t data,
                             uint8_t& answerD3) {
    // Writing 7 to register 5 sends 0, 5, 5, 7, 7. Exchange then overwrites d with the answer, or
    // with zeros on failure.
    DataBytes d{0, reg, reg, data, data};
    const uint32_t result = Exchange(target, command, 0, d);
    answerD3 = d[3];
    return result;
}

uint32_t ReadBack(const LinkTarget& target, uint8_t reg, uint8_t requestData, uint8_t& value) {
    uint8_t d3 = 0;
    const uint32_t result =
        RegisterTransaction(target, protocol::kCmdRegisterRead, reg, requestData, d3);
    // After a failure d3 is 0, which would look like a real register value.
    if (result == 0) {
        value = d3;
    }
    return result;
}

} // namespace

uint32_t RegisterRead(const LinkTarget& target, uint8_t reg, uint8_t& value) {
    return ReadBack(target, reg, 0, value);
}

RegisterWriteResult RegisterWrite(const LinkTarget& target, uint8_t reg, uint8_t value,
                                  protocol::ReadBackRequest readBack,
                                  const std::function<void()>& betweenWriteAndRead) {
    RegisterWriteResult outcome;
    uint8_t ignored = 0;
    outcome.code = RegisterTransaction(target, protocol::kCmdRegisterWrite, reg, value, ignored);
    if (outcome.code != 0) {
        return outcome;
    }
    if (betweenWriteAndRead) {
        betweenWriteAndRead();
    }
    uint8_t readValue = 0;
    // The caller chooses whether the read request carries the written value or 0 in D3 and D4.
    const uint8_t requestData = readBack == protocol::ReadBackRequest::WrittenValue ? value : 0;
    outcome.code = ReadBack(target, reg, requestData, readValue);
    // A failed read-back leaves readValue at 0, so without the code test a write of 7 would also
    // report a mismatch.
    outcome.mismatch = outcome.code == 0 && readValue != value;
    return outcome;
}

} // namespace links
