#pragma once
// The JSON documents the bridge publishes. Every sample carries "time": the moment its (last)
// answer came, in the programs' one time format (platform/IsoTime.h).

#include "bridge/ResultWords.h"
#include "config/model/Settings.h"
#include "data/ProgramData.h"

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bridge {

using WallClock = std::chrono::system_clock;

// The three live values of the frequency input, each the four bytes of a module decimal number.
struct FrequencySample {
    std::array<uint8_t, 4> frequency{};
    std::array<uint8_t, 4> period{};
    std::array<uint8_t, 4> converted{};
};

// A payload's text: numbers in their shortest form that reads back as the value, texts from
// outside (a payload, a driver's message, a file name) with broken UTF-8 replaced, never thrown.
std::string PayloadText(const nlohmann::ordered_json& document);

// "2026-12-15T10:54:18.123+01:00": milliseconds, the machine's zone and its offset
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
std::string ConfigPayload(const data::ConfigImage& image, WallClock::time_point when);
// One setting's value as ConfigPayload gives it.
nlohmann::ordered_json SettingValueJson(const config::model::Setting& setting, uint32_t value);

// {"frequency":2500,"period":0.0004,"converted":1875,"time":...}, values in the module's units
std::string FrequencyPayload(const FrequencySample& sample, WallClock::time_point when);

// {"value":165,"DIN0":true,...,"DIN7":true,"time":...}
std::string InputsPayload(uint8_t inputs, WallClock::time_point when);

// {"value":16,"bits":{"FN":false,"PRF":false,"PWR":true,"RST":false,"ERR24":false},"time":...}
// value holds all 32 bits, the unnamed ones included.
std::string StatusPayload(uint32_t status, WallClock::time_point when);

// The outputs as the bridge knows them: the module has no command that reads them back, so
// they are what the bridge last wrote, or before that the module's stored initial state.
struct OutputsState {
    uint8_t value = 0;
    bool written = false; // false: the stored initial state
};
// {"value":129,"DOUT0":true,...,"DOUT7":true,"source":"written"|"initial","time":...}
std::string OutputsPayload(const OutputsState& outputs, WallClock::time_point when);

// {"command":"outputs/set","error":"...","code":11,"driver_text":"...","time":...}: the error in
// English; code and driver_text only for a failure of the link. Texts are cut and made valid
// UTF-8.
std::string ErrorPayload(const std::string& command, const std::string& error,
                         const std::optional<links::Result>& failure, WallClock::time_point when);

// A module's health: {"online":true,"last_good_poll":"..."|null,"failing":["status"],
// "last_failure":{"poll":"status","error":"...","code":11,"driver_text":"..."}|null,"time":...}
struct ModuleHealth {
    bool online = false;
    std::optional<WallClock::time_point> lastGoodPoll;
    std::vector<std::string> failing; // the poll kinds that keep failing
    std::optional<links::Result> lastFailure;
    std::string lastFailedPoll;
};
std::string HealthPayload(const ModuleHealth& health, WallClock::time_point when);

// The bridge's own state, published periodically and at exit.
struct BridgeState {
    bool running = true;
    std::string version;
    std::chrono::seconds uptime{0};
    uint64_t buses = 0;
    uint64_t modules = 0;
    uint64_t modulesOnline = 0;
    uint64_t polls = 0;
    uint64_t failed = 0;
    uint64_t behind = 0;
    uint64_t published = 0;
    uint64_t dropped = 0;
    uint64_t commands = 0;
    uint64_t commandsRefused = 0;
    uint64_t connections = 0;
};
// {"state":"running"|"stopped","version":...,"uptime":s,"buses":..,"modules":..,
//  "modules_online":..,"polls":..,"failed":..,"behind":..,"published":..,"dropped":..,
//  "commands":..,"commands_refused":..,"connections":..,"time":...}
std::string BridgeStatePayload(const BridgeState& state, WallClock::time_point when);

// online or offline
std::string OnlinePayload(bool online);

} // namespace bridge
