#pragma once
// The JSON documents the bridge publishes. Every sample carries "time": the moment its (last)
// answer came, UTC, ISO 8601 with microseconds.

#include "data/ProgramData.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace bridge {

using WallClock = std::chrono::system_clock;

// The three live values of the frequency input, each the four bytes of a module decimal number.
struct FrequencySample {
    std::array<uint8_t, 4> frequency{};
    std::array<uint8_t, 4> period{};
    std::array<uint8_t, 4> converted{};
};

// "2026-12-15T09:54:18.123456Z"
std::string TimeStamp(WallClock::time_point when);

// {"ident":"RT417SIM
// v.1.02","bus":"line1","address":1,"link":"lan:127.0.0.1:5000","baud":9600,"time":...}
struct IdentFacts {
    std::string ident; // as the tool shows it; Windows-1250 bytes are turned into UTF-8
    std::string bus;
    uint8_t address = 0;
    std::string link;
    uint32_t baud = 0;
};
std::string IdentPayload(const IdentFacts& facts, WallClock::time_point when);

// The module's stored settings under their profile names, in profile order:
// {"address":1,"baud":9600,"frequency_range":"100kHz","k1":1,...,"dout0_function":"output",...,
//  "din_negation":0,"dout_negation":0,"dout_initial":0,"time":...}. Numbers are numbers (a mask
// as its bits 0-7, baud in Bd); the two-way choices are the profile's words.
std::string ConfigPayload(const ConfigImage& image, WallClock::time_point when);

// {"frequency":2500,"period":0.0004,"converted":1875,"time":...}, values in the module's units
std::string FrequencyPayload(const FrequencySample& sample, WallClock::time_point when);

// {"value":165,"DIN0":true,...,"DIN7":true,"time":...}
std::string InputsPayload(uint8_t inputs, WallClock::time_point when);

// {"value":16,"bits":{"FN":false,"PRF":false,"PWR":true,"RST":false,"ERR24":false},"time":...}
// value holds all 32 bits, the unnamed ones included.
std::string StatusPayload(uint32_t status, WallClock::time_point when);

// {"value":129,"time":...}: outputs as last written by the bridge
std::string OutputsPayload(uint8_t outputs, WallClock::time_point when);

// {"command":"outputs/set","error":"...","time":...}. Texts are cut and made valid UTF-8.
std::string ErrorPayload(const std::string& command, const std::string& error,
                         WallClock::time_point when);

// true or false
std::string OnlinePayload(bool online);

} // namespace bridge
