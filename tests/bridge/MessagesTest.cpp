// What the bridge publishes and what it takes: topics, payloads, command payloads and the
// discovery messages.

#include "bridge/Commands.h"
#include "bridge/Discovery.h"
#include "bridge/Payloads.h"
#include "bridge/Topics.h"
#include "config/model/Settings.h"
#include "tests/support/TimeZone.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <map>

#include <regex>

namespace {

using bridge::CommandKind;
using nlohmann::json;

// 2026-12-15 09:54:18.123456 in UTC. The last 456 microseconds must not show up in any time stamp.
const auto kWhen = bridge::WallClock::time_point(std::chrono::microseconds(1797328458123456));

// The programs' one time format: the machine's zone, milliseconds, the offset.
TEST(Payloads, TimeStampIsTheProgramsOneTimeFormat) {
    // In this POSIX notation the sign counts westward, so CET-1 lies one hour east of UTC and
    // prints as +01:00. No summer time rule is given, so the offset is the same all year.
    const testsupport::TimeZone zone("CET-1");
    EXPECT_EQ(bridge::TimeStamp(kWhen), "2026-12-15T10:54:18.123+01:00");
    EXPECT_EQ(bridge::TimeStamp(bridge::WallClock::time_point{}), "1970-01-01T01:00:00.000+01:00");
}

TEST(Payloads, FrequencyValuesAreModuleDecimalNumbers) {
    const testsupport::TimeZone utc("UTC0");
    bridge::FrequencySample sample;
    // The first three bytes are the number, lowest byte first, and the fourth is the count of
    // decimal places: 0x3039 is 12345, and 2 places make it 123.45.
    sample.frequency = {0x39, 0x30, 0x00, 0x02}; // 123.45
    sample.period = {0xF4, 0x01, 0x00, 0x03};    // 0.5
    // The sign is the top bit of the third byte, not a two's complement: the same 0x3039 with 0x80
    // set is -12345, so -123.45.
    sample.converted = {0x39, 0x30, 0x80, 0x02}; // -123.45
    const json document = json::parse(bridge::FrequencyPayload(sample, kWhen));
    EXPECT_DOUBLE_EQ(document["frequency"].get<double>(), 123.45);
    EXPECT_DOUBLE_EQ(document["period"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(document["converted"].get<double>(), -123.45);
    EXPECT_EQ(document["time"], "2026-12-15T09:54:18.123+00:00");
}

// The text of every number is the shortest that reads back as the module's decimal value, as
// rt417ctl --json prints it, not the noise of a computed division.
TEST(Payloads, FrequencyNumbersAreTheShortestDecimals) {
    // The fourth case takes the format to its end: 0x7FFFFF is 8388607, the sign bit is set and
    // 0x7F means 127 places, which gives -8388607e-127, or -8.388607e-121. The last one has no
    // places at all (0x0F4240 is 1000000) and still prints with ".0".
    const struct {
        std::array<uint8_t, 4> bytes;
        const char* text;
    } cases[] = {
        {{0xFB, 0x06, 0x00, 0x08}, "1.787e-05"},  // 1787 at 8 places
        {{0xB6, 0x4D, 0x00, 0x09}, "1.9894e-05"}, // 19894 at 9 places
        {{0x4D, 0x00, 0x00, 0x01}, "7.7"},        {{0xFF, 0xFF, 0xFF, 0x7F}, "-8.388607e-121"},
        {{0x00, 0x00, 0x80, 0x03}, "0.0"}, // a negative zero is zero
        {{0x40, 0x42, 0x0F, 0x00}, "1000000.0"},
    };
    for (const auto& c : cases) {
        bridge::FrequencySample sample;
        sample.frequency = c.bytes;
        sample.period = c.bytes;
        sample.converted = c.bytes;
        const std::string payload = bridge::FrequencyPayload(sample, kWhen);
        for (const char* key : {"frequency", "period", "converted"}) {
            // Compared as text, because parsing would hide surplus digits that read back as the
            // same double. The comma after the number makes sure that the whole number matched and
            // not just its beginning.
            EXPECT_NE(payload.find("\"" + std::string(key) + "\":" + c.text + ","),
                      std::string::npos)
                << payload;
        }
    }
}

TEST(Payloads, InputsAndStatusBitsByName) {
    const json inputs = json::parse(bridge::InputsPayload(0xA5, kWhen));
    EXPECT_EQ(inputs["value"], 0xA5);
    // 0xA5 is 1010 0101 in binary. DIN0 is the lowest bit, so channels 0, 2, 5 and 7 are on.
    const bool expected[8] = {true, false, true, false, false, true, false, true};
    for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(inputs["DIN" + std::to_string(bit)], expected[bit]) << bit;
    }
    // Bits 2, 4, 5, 6 and 31 are set. With bit 31 set the value must stay an unsigned number and
    // not turn negative. The bits object is compared as a whole, so a name too many fails as well
    // as a wrong one.
    const json status = json::parse(bridge::StatusPayload(0x80000074u, kWhen));
    EXPECT_EQ(status["value"], 0x80000074u);
    EXPECT_EQ(status["bits"],
              json::parse(R"({"FN":false,"PRF":true,"PWR":true,"RST":true,"ERR24":true})"));
}

TEST(Payloads, ConfigurationUnderTheProfileNames) {
    const testsupport::TimeZone utc("UTC0");
    data::ConfigImage image = data::DefaultImage();
    image.Address = 7;
    image.BaudIndex = 8;
    image.K1 = 1000;
    image.OutFunction[1] = 1;
    image.ActLimit[2] = 8388607;
    image.DinNegation = 0x1A5; // bits above 7 are no channel
    // The ordered type keeps the keys as they stand in the payload; plain json would sort them,
    // and the comparison of the order below would mean nothing.
    const auto document = nlohmann::ordered_json::parse(bridge::ConfigPayload(image, kWhen));
    std::vector<std::string> names;
    for (const auto& item : document.items()) {
        names.push_back(item.key());
    }
    std::vector<std::string> expected;
    // Taken from the settings table itself, so a setting added there is expected here too, in the
    // table's order and with the time last.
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
    // 0x1A5 without bit 8 is 0xA5.
    EXPECT_EQ(document["din_negation"], 0xA5);
    EXPECT_EQ(document["time"], "2026-12-15T09:54:18.123+00:00");
    // A baud index the table lacks has no rate: it is shown as it is.
    image.BaudIndex = 12;
    EXPECT_EQ(json::parse(bridge::ConfigPayload(image, kWhen))["baud"], "index12");
}

TEST(Payloads, ErrorTextsFromOutsideStayValidJson) {
    // The bytes 0xff and 0xfe never occur in UTF-8, and the JSON library refuses to parse a string
    // that holds them, so they must be replaced or dropped. The 506 bytes of text must also come
    // out cut to 210 at most.
    const std::string payload = bridge::ErrorPayload(
        "outputs/set", "bad \xff\xfe" + std::string(500, 'x'), std::nullopt, kWhen);
    const json document = json::parse(payload);
    EXPECT_LE(document["error"].get<std::string>().size(), 210u);
    EXPECT_EQ(bridge::OnlinePayload(true), "online");
    EXPECT_EQ(bridge::OnlinePayload(false), "offline");
}

TEST(Topics, NamesAndCommandMatching) {
    const bridge::Topics topics("plant1");
    EXPECT_EQ(topics.BridgeOnline(), "rt417/plant1/online");
    EXPECT_EQ(topics.Module("boiler", "frequency"), "rt417/plant1/boiler/frequency");
    EXPECT_EQ(topics.Command("boiler", CommandKind::SetOutputs), "rt417/plant1/boiler/outputs/set");

    // ASSERT and not EXPECT on the result, since the lines after it dereference the optional.
    const auto set = topics.MatchCommand("rt417/plant1/boiler/outputs/set");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->module, "boiler");
    EXPECT_EQ(set->kind, CommandKind::SetOutputs);
    const auto clear = topics.MatchCommand("rt417/plant1/pump/status/clear");
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->kind, CommandKind::ClearStatus);
    const auto bit = topics.MatchCommand("rt417/plant1/pump/outputs/7/set");
    ASSERT_TRUE(bit);
    EXPECT_EQ(bit->kind, CommandKind::SetOutput);
    EXPECT_EQ(bit->bit, 7u);
    // The second argument takes the place of the leading "rt417" and may have levels of its own;
    // the site still follows it.
    EXPECT_EQ(bridge::Topics("s", "plant/a").BridgeOnline(), "plant/a/s/online");
    // One near miss each: an output above 7, an output that is no digit, another site, no verb at
    // the end, an empty module name, no module level, and a level too many.
    for (const char* other :
         {"rt417/plant1/boiler/outputs/8/set", "rt417/plant1/boiler/outputs/x/set",
          "rt417/plant2/boiler/outputs/set", "rt417/plant1/boiler/outputs",
          "rt417/plant1//outputs/set", "rt417/plant1/outputs/set",
          "rt417/plant1/boiler/outputs/set/x"}) {
        EXPECT_FALSE(topics.MatchCommand(other)) << other;
    }
}

bridge::CommandTopic Topic(CommandKind kind, unsigned bit = 0) {
    return bridge::CommandTopic{"m", kind, bit};
}

TEST(Commands, OutputPayloads) {
    struct Case {
        const char* payload;
        int outputs; // -1: refused
    };
    // A value is a JSON number, a string in hex with 0x, $ or x in front, or an object with
    // "value" as its one key. The last case is the largest 64-bit number: narrowed before the
    // range check, it would pass as 255 in its low byte.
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
        {"{\"value\":1,\"value\":1}", -1}, // a key given twice
        {"{\"val\":1}", -1},
        {"12 13", -1},
        {"18446744073709551615", -1},
    };
    for (const Case& c : cases) {
        const bridge::ParsedCommand parsed =
            bridge::ParseCommand(Topic(CommandKind::SetOutputs), c.payload);
        if (c.outputs < 0) {
            EXPECT_FALSE(parsed.command) << c.payload;
            // A refusal must come with a text that says why.
            EXPECT_FALSE(parsed.error.empty()) << c.payload;
        } else {
            ASSERT_TRUE(parsed.command) << c.payload << ": " << parsed.error;
            EXPECT_EQ(parsed.command->outputs, c.outputs) << c.payload;
        }
    }
    // The payload ends in a valid 1, but with the 300 spaces before it has 301 characters and is
    // refused.
    EXPECT_FALSE(
        bridge::ParseCommand(Topic(CommandKind::SetOutputs), std::string(300, ' ') + "1").command);
}

TEST(Commands, ClearPayloads) {
    // An empty message clears as well as true does. The discovery button sends "true", so that
    // payload must stay accepted. The quoted "true" below is a JSON string and is refused.
    for (const char* good : {"", "true", " true "}) {
        EXPECT_TRUE(bridge::ParseCommand(Topic(CommandKind::ClearStatus), good).command) << good;
    }
    for (const char* bad : {"false", "1", "{}", "clear", "\"true\""}) {
        EXPECT_FALSE(bridge::ParseCommand(Topic(CommandKind::ClearStatus), bad).command) << bad;
    }
}

// Stricter than the command for all outputs: an object with a value is refused here, and so is an
// empty payload, which would clear the status in the other command.
TEST(Commands, OneOutputOnOrOff) {
    struct Case {
        const char* payload;
        int on; // -1: refused
    } cases[] = {{"ON", 1}, {"OFF", 0}, {"on", 1}, {"true", 1},
                 {"0", 0},  {"", -1},   {"2", -1}, {"{\"value\":1}", -1}};
    for (const Case& c : cases) {
        const auto parsed = bridge::ParseCommand(Topic(CommandKind::SetOutput, 5), c.payload);
        if (c.on < 0) {
            EXPECT_FALSE(parsed.command) << c.payload;
        } else {
            ASSERT_TRUE(parsed.command) << c.payload;
            // The output number comes from the topic, the payload says only on or off.
            EXPECT_EQ(parsed.command->bit, 5u);
            EXPECT_EQ(parsed.command->on, c.on == 1) << c.payload;
        }
    }
}

TEST(Discovery, ModulesBecomeDevicesAvailableWithTheirBridge) {
    bridge::BridgeConfig config;
    // The dot is here on purpose: topics keep it, while in device ids it becomes _2e, its hex
    // code, so plant.1 turns into plant_2e1.
    config.site = "plant.1";
    config.discovery.enabled = true;
    bridge::BusConfig bus;
    bridge::ModuleConfig module;
    module.name = "boiler";
    module.writes = true;
    module.poll.frequency = std::chrono::milliseconds(1000);
    bus.modules = {module};
    config.buses = {bus};

    // Keyed by topic, so two messages on the same topic would leave one entry and the count below
    // would come out short. Parsing also proves that each payload is valid JSON.
    std::map<std::string, json> messages;
    for (const auto& m : bridge::DiscoveryMessages(config)) {
        messages[m.topic] = json::parse(m.payload);
    }
    // The bridge's device; the module's three sensors of the frequency input, a switch per
    // output and the clear button; nothing for what is not polled.
    const std::string device = "rt417_plant_2e1_boiler";
    std::size_t ofModule = 0;
    for (const auto& entry : messages) {
        // Adds 1 for a match and 0 otherwise. The slashes on both sides keep an id that merely
        // contains this one from counting.
        ofModule += entry.first.find("/" + device + "/") != std::string::npos;
    }
    EXPECT_EQ(ofModule, 3u + 8u + 1u);
    // at() throws on a missing topic and so fails the test.
    const json sensor = messages.at("homeassistant/sensor/" + device + "/frequency/config");
    EXPECT_EQ(sensor["state_topic"], "rt417/plant.1/boiler/frequency");
    EXPECT_EQ(sensor["unit_of_measurement"], "Hz");
    // Home Assistant keeps statistics with units only for a device class and a state class.
    EXPECT_EQ(sensor["device_class"], "frequency");
    EXPECT_EQ(sensor["state_class"], "measurement");
    const json period = messages.at("homeassistant/sensor/" + device + "/period/config");
    EXPECT_EQ(period["device_class"], "duration");
    EXPECT_EQ(period["unit_of_measurement"], "s");
    EXPECT_EQ(period["state_class"], "measurement");
    EXPECT_FALSE(messages.at("homeassistant/sensor/" + device + "/converted/config")
                     .contains("device_class"));
    EXPECT_EQ(sensor["unique_id"], device + "_frequency");
    // With "all", Home Assistant shows the entity as available only while both topics below say
    // so: the bridge's own and the module's.
    EXPECT_EQ(sensor["availability_mode"], "all");
    EXPECT_EQ(sensor["availability"][0]["topic"], "rt417/plant.1/online");
    EXPECT_EQ(sensor["availability"][1]["topic"], "rt417/plant.1/boiler/online");
    EXPECT_EQ(sensor["device"]["via_device"], "rt417_plant_2e1_bridge");
    EXPECT_EQ(sensor["origin"]["name"], "rt417-bridge");
    const json button = messages.at("homeassistant/button/" + device + "/status_clear/config");
    EXPECT_EQ(button["command_topic"], "rt417/plant.1/boiler/status/clear");
    EXPECT_EQ(button["payload_press"], "true");
    const json output = messages.at("homeassistant/switch/" + device + "/DOUT3/config");
    // The form that MatchCommand takes as SetOutput with bit 3. The state comes from the one
    // outputs topic of the module, not from a topic per output.
    EXPECT_EQ(output["command_topic"], "rt417/plant.1/boiler/outputs/3/set");
    EXPECT_EQ(output["state_topic"], "rt417/plant.1/boiler/outputs");
    EXPECT_TRUE(
        messages.count("homeassistant/sensor/rt417_plant_2e1_bridge/modules_online/config"));

    // The identification gives the maker's code and the version.
    const auto identified = bridge::ModuleDiscovery(config, module, "RT417SIM v.1.02");
    const json info = json::parse(identified.front().payload)["device"];
    EXPECT_EQ(info["manufacturer"], "RT417SIM");
    EXPECT_EQ(info["sw_version"], "v.1.02");
    EXPECT_EQ(info["model"], "RT-417");

    // The bus and its module are still configured, so the empty list is due to the switch alone.
    config.discovery.enabled = false;
    EXPECT_TRUE(bridge::DiscoveryMessages(config).empty());
}

} // namespace
