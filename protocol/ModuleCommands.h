#pragma once
// The module's command codes and the indexes of its live values, as the request's command and
// index bytes carry them (see Frame.h). Shared by the tool, the drivers' tests and the simulator.

#include <cstdint>

namespace protocol {

// Module commands.
enum : uint8_t {
    kCmdReadLive = 0,
    kCmdWriteLive = 1,
    kCmdReadStatus = 100,
    kCmdClearStatus = 101,
    kCmdRegisterRead = 102,
    kCmdRegisterWrite = 103,
    kCmdIdentRead = 200,
};

// Indexes of the live values (commands 0 and 1).
enum : uint8_t {
    kLiveFrequency = 0,
    kLivePeriod = 1,
    kLiveConverted = 2,
    kLiveDigitalIo = 64,
};

// Identification read (command 200): three parts of four characters, indexes 0-2.
inline constexpr uint8_t kIdentPartCount = 3;

// What the read-back request of a register write (command 102 after 103) carries in D3 and D4.
enum class ReadBackRequest {
    Zero,         // 0, as a plain register read
    WrittenValue, // the value just written
};

} // namespace protocol
