#pragma once
// Result codes of our link drivers, one table for all five, and their Czech texts.
// 9 and 10 keep the tool's meanings and are never issued for a driver's own faults.

#include <cstdint>

namespace drivers {

enum DriverCode : uint32_t {
    kOk = 0,
    kBadHandle = 1,
    kNullPointer = 2,
    kComPortZero = 3,
    kNoSuchDevice = 4,
    kDeviceBusy = 5,
    kNoPermission = 6,
    kCannotOpen = 7,
    kNotSerialLine = 8,
    kRequestNotBuilt = 9, // the tool's meaning
    kNotBound = 10,       // the tool's meaning
    kNoAnswer = 11,
    kBrokenAnswer = 12,
    kDeviceLost = 13,
    kWriteFailed = 14,
    kReadFailed = 15,
    kBaudNotSupported = 16,
    kModeNotSupported = 17,
    kBadTiming = 18,
    kBadRequestCell = 19,
    kBadIpAddress = 20,
    kBadUdpPort = 21,
    kBadUdpTimeout = 22,
    kSocketFailed = 23,
    kTooManyLinks = 24,
    kNoIsaCard = 25,
    kNoPciCard = 26,
    kNoUsbConverter = 27,
    kLineSetupFailed = 28,
    kDeviceNotResponding = 29,
    kUnspecifiedIpAddress = 30,
    kBroadcastIpAddress = 31,
    kMulticastIpAddress = 32,
    kOutOfMemory = 33,
    kInternalFault = 34,
    kModuleUnknownCommandCode = 40,
    kModuleBadIndexCode = 41,
    kModuleValueRefusedCode = 42,
    kModuleUnknownStatusCode = 43,
};

// The driver code for a module status other than 0 (done).
uint32_t CodeForModuleStatus(uint8_t status);

// The UTF-8 text of a code; a code without a text of its own gets a generic one.
const char* DriverCodeText(uint32_t code);

// Writes the text of a code in Windows-1250 into RT417_TEXT_CELLS cells: cell 0 zero, the text
// from cell 1 on, every cell after it zero.
void WriteDriverCodeText(uint32_t code, uint32_t* cells);

} // namespace drivers
