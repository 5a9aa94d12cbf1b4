// What the bridge publishes and what it takes: topics, payloads, command payloads and the
// discovery messages.

#include "bridge/Commands.h"
#include "bridge/Discovery.h"
#include "bridge/Payloads.h"
#include "bridge/Topics.h"
#include "config/model/Settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace {

using bridge::CommandKind;
using nlohmann::json;

const auto kWhen = bridge::WallClock::time_point(std::chrono::microseconds(1797328458123456));

TEST(Payloads, TimeStampIsUtcWithMicroseconds) {
    EXPECT_EQ(bridge::TimeStamp(kWhen), "2026-12-15T09:54:18.123456Z");
    EXPECT_EQ(bridge::TimeStamp(bridge::WallClock::time_point{}), "1970-01-01T00:00:00.000000Z");
}

TEST(Payloads, FrequencyValuesAreModuleDecimalNumbers) {
    bridge::FrequencySample sample;
    sample.frequency = {0x39, 0x30, 0x00, 0x02}; // 123.45
    sample.period = {0xF4, 0x01, 0x00, 0x03};    // 0.5
    sample.converted = {0x39, 0x30, 0x80, 0x02}; // -123.45
    const json document = json::parse(bridge::FrequencyPayload(sample, kWhen));
    EXPECT_DOUBLE_EQ(document["frequency"].get<double>(), 123.45);
    EXPECT_DOUBLE_EQ(document["period"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(document["converted"].get<double>(), -123.45);
    EXPECT_EQ(document["time"], "2026-12-15T09:54:18.123456Z");
}

TEST(Payloads, InputsAndStatusBitsByName) {
    const json inputs = json::parse(bridge::InputsPayload(0xA5, kWhen));
    EXPECT_EQ(inputs["value"], 0xA5);
    const bool expected[8] = {true, false, true, false, false, true, false, true};
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(inputs["DIN" + std::to_string(bit)], expected[bit]) << bit;
    }
    const json status = json::parse(bridge::StatusPayload(0x80000074u, kWhen));
    EXPECT_EQ(status["value"], 0x80000074u);
    EXPECT_EQ(status["bits"],
              json::parse(R"({"FN":false,"PRF":true,"PWR":true,"RST":true,"ERR24":true})"));
}

TEST(Payloads, ConfigurationUnderTheProfileNames) {
    ConfigImage image = DefaultImage();
    image.Address = 7;
    image.BaudIndex = 8;
    image.K1 = 1000;
    image.OutFunction[1] = 1;
    image.ActLimit[2] = 8388607;
    image.DinNegation = 0x1A5; // bits above 7 are no channel
    const auto document = nlohmann::ordered_json::parse(bridge::ConfigPayload(image, kWhen));
    std::vector<std::string> names;
    for (const auto& item : document.items()) {
        names.push_back(item.key());
    }
    std::vector<std::string> expected;
    for (const config::model::Setting& setting : config::model::Settings()) {
        expected.push_back(setting.name);
    }
    expected.push_back("time");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(document["address"], 7);
    EXPECT_EQ(document["baud"], 115200);
    EXPECT_EQ(document["frequency_range"], "100kHz");
    EXPECT_EQ(document["k1"], 1000);
    EXPECT_EQ(document["dout0_function"], "output");
    EXPECT_EQ(document["dout1_function"], "comparator");
    EXPECT_EQ(document["dout2_activation"], 8388607);
    EXPECT_EQ(document["din_negation"], 0xA5);
    EXPECT_EQ(document["time"], "2026-12-15T09:54:18.123456Z");
    // A baud index the table lacks has no rate: it is shown as it is.
    image.BaudIndex = 12;
    EXPECT_EQ(json::parse(bridge::ConfigPayload(image, kWhen))["baud"], "index12");
}

TEST(Payloads, ErrorTextsFromOutsideStayValidJson) {
    const std::string payload =
        bridge::ErrorPayload("outputs/set", "bad \xff\xfe" + std::string(500, 'x'), kWhen);
    const json document = json::parse(payload);
    EXPECT_LE(document["error"].get<std::string>().size(), 210u);
    EXPECT_EQ(bridge::OnlinePayload(true), "true");
    EXPECT_EQ(bridge::OnlinePayload(false), "false");
}

TEST(Topics, NamesAndCommandMatching) {
    const bridge::Topics topics("plant1");
    EXPECT_EQ(topics.BridgeOnline(), "rt417/plant1/online");
    EXPECT_EQ(topics.Module("boiler", "frequency"), "rt417/plant1/boiler/frequency");
    EXPECT_EQ(topics.Command("boiler", CommandKind::SetOutputs), "rt417/plant1/boiler/outputs/set");

    const auto set = topics.MatchCommand("rt417/plant1/boiler/outputs/set");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->module, "boiler");
    EXPECT_EQ(set->kind, CommandKind::SetOutputs);
    const auto clear = topics.MatchCommand("rt417/plant1/pump/status/clear");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->kind, CommandKind::ClearStatus);
    for (const char* other : {"rt417/plant2/boiler/outputs/set", "rt417/plant1/boiler/outputs",
                              "rt417/plant1//outputs/set", "rt417/plant1/outputs/set",
                              "rt417/plant1/boiler/outputs/set/x"}) {
        EXPECT_FALSE(topics.MatchCommand(other)) << other;
    }
}

TEST(Commands, OutputPayloads) {
    struct Case {
        const char* payload;
        int outputs; // -1: refused
    };
    const Case cases[] = {
        {"129", 129},
        {"0", 0},
        {"255", 255},
        {"\"0x81\"", 0x81},
        {"\"$FF\"", 255},
        {"{\"value\": 7}", 7},
        {"{\"value\":\"x10\"}", 16},
        {"256", -1},
        {"-1", -1},
        {"1.5", -1},
        {"\"0x100\"", -1},
        {"\"abc\"", -1},
        {"true", -1},
        {"[1]", -1},
        {"", -1},
        {"{\"value\":1,\"x\":2}", -1},
        {"{\"val\":1}", -1},
        {"12 13", -1},
        {"18446744073709551615", -1},
    };
    for (const Case& c : cases) {
        const bridge::ParsedCommand parsed =
            bridge::ParseCommand(CommandKind::SetOutputs, c.payload);
        if (c.outputs < 0) {
            EXPECT_FALSE(parsed.command) << c.payload;
            EXPECT_FALSE(parsed.error.empty()) << c.payload;
        } else {
            ASSERT_TRUE(parsed.command) << c.payload << ": " << parsed.error;
            EXPECT_EQ(parsed.command->outputs, c.outputs) << c.payload;
        }
    }
    EXPECT_FALSE(
        bridge::ParseCommand(CommandKind::SetOutputs, std::string(300, ' ') + "1").command);
}

TEST(Commands, ClearPayloads) {
    for (const char* good : {"", "true", " true "}) {
        EXPECT_TRUE(bridge::ParseCommand(CommandKind::ClearStatus, good).command) << good;
    }
    for (const char* bad : {"false", "1", "{}", "clear", "\"true\""}) {
        EXPECT_FALSE(bridge::ParseCommand(CommandKind::ClearStatus, bad).command) << bad;
    }
}

TEST(Discovery, ModulesBecomeDevicesAvailableWithTheirBridge) {
    bridge::BridgeConfig config;
    config.site = "plant.1";
    config.discovery.enabled = true;
    bridge::BusConfig bus;
    bridge::ModuleConfig module;
    module.name = "boiler";
    module.writes = true;
    module.poll.frequency = std::chrono::milliseconds(1000);
    bus.modules = {module};
    config.buses = {bus};

    const auto messages = bridge::DiscoveryMessages(config);
    // Three sensors of the frequency input and the clear button; nothing for what is not polled.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].topic, "homeassistant/sensor/rt417_plant_2e1_boiler/frequency/config");
    const json sensor = json::parse(messages[0].payload);
    EXPECT_EQ(sensor["state_topic"], "rt417/plant.1/boiler/frequency");
    EXPECT_EQ(sensor["unit_of_measurement"], "Hz");
    EXPECT_EQ(sensor["unique_id"], "rt417_plant_2e1_boiler_frequency");
    EXPECT_EQ(sensor["availability_mode"], "all");
    EXPECT_EQ(sensor["availability"][0]["topic"], "rt417/plant.1/online");
    EXPECT_EQ(sensor["availability"][1]["topic"], "rt417/plant.1/boiler/online");
    const json button = json::parse(messages[3].payload);
    EXPECT_EQ(button["command_topic"], "rt417/plant.1/boiler/status/clear");
    EXPECT_EQ(button["payload_press"], "true");

    config.discovery.enabled = false;
    EXPECT_TRUE(bridge::DiscoveryMessages(config).empty());
}

} // namespace
