#pragma once
// rt417-bridge as a process between a bus of three simulated modules and a real mosquitto on
// 127.0.0.1, watched by subscribers as a dashboard would: the fixture of the service's tests.

#include "tests/bridge/BridgeProcess.h"
#include "tests/bridge/RunningBroker.h"
#include "tests/bridge/Subscriber.h"
#include "tests/fixtures/RunningSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline const std::string kRoot = "rt417/test/";
// The availability payloads.
inline const std::string kUp = "online";
inline const std::string kDown = "offline";

class BridgeProcessTest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    void SetUp() override;
    void TearDown() override;

    static fixtures::RunningSimulator::Options Modules(int count, uint8_t first = 1);

    // Module 3 answers at another address from now on (or at its own again): silent to the
    // bridge, while the others go on.
    void Readdress(uint8_t address);

    // timeoutMs: how long the bridge waits for a module's answer. Long by default, so that a
    // busy machine never makes a module look silent to a test that is not about silence.
    json Config(int timeoutMs = 1000) const;

    // Writes the configuration file (a document, or its text as it is).
    std::string WriteConfig(const json& config) const;
    std::string WriteConfigText(const std::string& text) const;
    void StartBridge(const json& config, const std::vector<std::string>& environment = {});
    void StartBridgeWith(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});

    std::string Log() const { return bridge_ ? bridge_->Output() : std::string(); }
    // Whether the bridge's log came to hold the text within the limit.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) const;

    static json Latest(const Subscriber& s, const std::string& leaf);

    static constexpr std::array<uint8_t, 3> kInputs = {0xA5, 0x0F, 0xF0};

    RunningBroker broker_;
    fixtures::RunningSimulator module_{Modules(3)};
    std::filesystem::path dir_;
    std::unique_ptr<BridgeProcess> bridge_;
};

// How many times text occurs in haystack.
std::size_t Occurrences(const std::string& haystack, const std::string& text);
