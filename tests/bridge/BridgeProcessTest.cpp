// The whole service: rt417-bridge as a process between simulated modules and a real mosquitto,
// watched by a subscriber as a dashboard would.

#include "tests/bridge/BridgeFixture.h"
#include "tests/bridge/TestCertificates.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST_F(BridgeProcessTest, ValuesArriveUnderTheirTopics) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.Ok());
    StartBridge(Config());
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "online", kUp, 5s)) << Log();
    for (int i = 0; i < 3; ++i) {
        const std::string m = "m" + std::to_string(i + 1) + "/";
        ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + m + "status", 1, 5s)) << Log();
        ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + m + "frequency", 1, 5s)) << Log();
        ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + m + "inputs", 1, 5s)) << Log();
        EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + m + "online", kUp, 5s));
        const json ident = Latest(dashboard, m + "ident");
        EXPECT_EQ(ident["ident"], "RT417SIM v.1.02");
        EXPECT_EQ(ident["address"], i + 1);
        EXPECT_EQ(ident["bus"], "line1");
        EXPECT_EQ(ident["link"], "lan:127.0.0.1:" + std::to_string(module_.Port()));
        const json frequency = Latest(dashboard, m + "frequency");
        EXPECT_DOUBLE_EQ(frequency["frequency"].get<double>(), 2500.0 * (i + 1));
        EXPECT_NEAR(frequency["period"].get<double>(), 1.0 / (2500.0 * (i + 1)), 1e-6);
        EXPECT_DOUBLE_EQ(frequency["converted"].get<double>(), 2500.0 * (i + 1)); // K1 = K2 = 1
        const json inputs = Latest(dashboard, m + "inputs");
        EXPECT_EQ(inputs["value"], kInputs[i]);
        EXPECT_EQ(inputs["DIN0"], (kInputs[i] & 1) != 0);
        EXPECT_EQ(inputs["DIN7"], (kInputs[i] & 0x80) != 0);
        EXPECT_EQ(Latest(dashboard, m + "status")["bits"]["PWR"], true);
        const json settings = Latest(dashboard, m + "config");
        EXPECT_EQ(settings["address"], i + 1);
        EXPECT_EQ(settings["baud"], 9600);
        EXPECT_EQ(settings["k1"], 1);
        EXPECT_EQ(settings["dout1_activation"], 40 + i);
        EXPECT_EQ(settings["dout0_function"], "output");
    }
    // The state is retained: a dashboard that comes later gets it from the broker at once.
    Subscriber late(broker_.Port(), kRoot + "+/config");
    for (const char* m : {"m1", "m2", "m3"}) {
        ASSERT_TRUE(late.messages.WaitFor(kRoot + m + "/config", 1, 5s)) << m;
        EXPECT_TRUE(late.messages.On(kRoot + m + "/config").front().retained) << m;
    }

    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
    // A clean stop leaves every module and the bridge offline.
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "online", kDown, 5s));
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kDown, 5s));
    EXPECT_NE(Log().find("stopped; polls"), std::string::npos) << Log();
}

TEST_F(BridgeProcessTest, BusesOfTwoLinkKindsPublishTogether) {
    // A serial line (a pseudo-terminal as COM1) beside the UDP bus: two driver libraries in one
    // process, each bus on its own binding.
    fixtures::RunningSimulator::Options options;
    options.pty = true;
    fixtures::RunningSimulator line(options);
    ASSERT_TRUE(line.Ok()) << line.Error();
    line->SetRegister(33, 0);
    line->PinInputs(0x3C);
    json config = Config();
    // The serial driver allows the module 50 ms beyond the wire time; a busy machine may take
    // longer now and then, which must not count as a silent module here.
    config["buses"].push_back(
        {{"name", "serial"},
         {"link", "com:1"},
         {"offline_after", 5},
         {"modules", {{{"address", 1}, {"name", "s1"}, {"poll", {{"inputs", 100}}}}}}});
    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.Ok());
    StartBridge(config, {"RT417_LSER418_COM1=" + line.PtyPath()});

    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "s1/inputs", 3, 5s)) << Log();
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", 3, 5s)) << Log();
    EXPECT_EQ(Latest(dashboard, "s1/inputs")["value"], 0x3C);
    EXPECT_EQ(Latest(dashboard, "m1/inputs")["value"], kInputs[0]);
    const json serial = Latest(dashboard, "s1/ident");
    EXPECT_EQ(serial["link"], "com:1");
    EXPECT_EQ(serial["bus"], "serial");
    EXPECT_EQ(Latest(dashboard, "m1/ident")["bus"], "line1");
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "s1/online", kUp, 5s));
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s));
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
}

TEST_F(BridgeProcessTest, ABusReopeningItsLinkLeavesTheOtherBusOfItsKindAlone) {
    // A second LAN bus whose only module never answers: it is offline, and its link is closed
    // and opened again about once a second, while the first bus goes on through the same driver
    // library.
    fixtures::RunningSimulator other;
    ASSERT_TRUE(other.Ok()) << other.Error();
    json config = Config();
    config["buses"].push_back({{"name", "line2"},
                               {"link", "lan:127.0.0.1:" + std::to_string(other.Port())},
                               {"timeout", 50},
                               {"offline_after", 1},
                               {"retry_max", 200},
                               {"modules", {{{"address", 5}, {"name", "x5"}}}}});
    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.Ok());
    StartBridge(config);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "x5/online", kDown, 5s)) << Log();
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    const std::size_t before = dashboard.messages.On(kRoot + "m1/inputs").size();
    // Inputs every 100 ms: 25 samples span several reopenings of line2's link.
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", before + 25, 10s)) << Log();
    EXPECT_EQ(dashboard.messages.On(kRoot + "m1/online").back().payload, kUp);
    EXPECT_GT(other->Counters().otherAddress, 2u); // line2 kept probing
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
}

TEST_F(BridgeProcessTest, SilentModuleGoesOfflineAndComesBack) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    // Short: every probe of the silent module holds the bus for this long.
    StartBridge(Config(50));
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s)) << Log();

    Readdress(9);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kDown, 5s)) << Log();
    // The others go on meanwhile (inputs every 100 ms; their rate is the worker tests' and the
    // benchmark's business), while m3 stays offline.
    const std::size_t before = dashboard.messages.On(kRoot + "m1/inputs").size();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", before + 5, 5s)) << Log();
    EXPECT_EQ(dashboard.messages.On(kRoot + "m3/online").back().payload, kDown);
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s));

    Readdress(3);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s)) << Log();
    const std::size_t samples = dashboard.messages.On(kRoot + "m3/inputs").size();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m3/inputs", samples + 1, 2s));
    EXPECT_NE(Log().find("module m3 (address 3) offline"), std::string::npos) << Log();
}

TEST_F(BridgeProcessTest, BrokerRestartedGetsTheRetainedStateAgain) {
    StartBridge(Config());
    {
        Subscriber dashboard(broker_.Port(), "rt417/#");
        ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/ident", 1, 5s)) << Log();
    }
    broker_.Stop();
    ASSERT_TRUE(WaitForLog("connection to the broker lost", 5s)) << Log();
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    Subscriber live(broker_.Port(), "rt417/#");
    ASSERT_TRUE(live.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    // A sample goes out only after the state it belongs to.
    ASSERT_TRUE(live.messages.WaitFor(kRoot + "m3/status", 1, 5s)) << Log();
    // The new broker held nothing of its own: what it gives a newcomer as retained came from
    // the bridge again.
    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/ident", 1, 5s)) << Log();
    const Message ident = dashboard.messages.On(kRoot + "m1/ident").front();
    EXPECT_TRUE(ident.retained);
    EXPECT_EQ(json::parse(ident.payload)["ident"], "RT417SIM v.1.02");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/config", 1, 5s)) << Log();
    EXPECT_TRUE(dashboard.messages.On(kRoot + "m1/config").front().retained);
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "online", 1, 5s));
    EXPECT_TRUE(dashboard.messages.On(kRoot + "online").front().retained);
    EXPECT_EQ(dashboard.messages.On(kRoot + "online").front().payload, kUp);
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s));
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s));
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", 1, 5s));
    // And commands are heard again.
    const std::size_t outputs = dashboard.messages.On(kRoot + "m1/outputs").size();
    dashboard.Send(kRoot + "m1/outputs/set", "66");
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/outputs", outputs + 1, 5s)) << Log();
}

TEST_F(BridgeProcessTest, OutputCommandsReachOnlyAllowedModulesWithValidPayloads) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config());
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();

    // Before any write: the module's stored initial state.
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/outputs", 1, 5s)) << Log();
    EXPECT_EQ(Latest(dashboard, "m1/outputs")["source"], "initial");
    dashboard.Send(kRoot + "m1/outputs/set", "{\"value\": \"0x81\"}");
    ASSERT_TRUE(
        dashboard.messages.WaitForContaining(kRoot + "m1/outputs", "\"source\":\"written\"", 5s))
        << Log();
    EXPECT_EQ(Latest(dashboard, "m1/outputs")["value"], 0x81);
    EXPECT_EQ(module_->WrittenOutputs(), 0x81);
    EXPECT_EQ(module_->Outputs(), 0x81);

    dashboard.Send(kRoot + "m1/outputs/set", "{\"value\": 300}");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/error", 1, 5s)) << Log();
    EXPECT_NE(Latest(dashboard, "m1/error")["error"].get<std::string>().find("payload refused"),
              std::string::npos);
    dashboard.Send(kRoot + "m2/outputs/set", "1");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m2/error", 1, 5s)) << Log();
    EXPECT_NE(Latest(dashboard, "m2/error")["error"].get<std::string>().find("not allowed"),
              std::string::npos);
    EXPECT_EQ(module_->WrittenOutputs(), 0x81);
    EXPECT_EQ(module_->WrittenOutputs(1), 0); // m2's outputs as they were

    module_->SetStatusWord(0x70);
    dashboard.Send(kRoot + "m1/status/clear", "");
    for (int i = 0; i < 100 && module_->StatusWord() != 0; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(module_->StatusWord(), 0u);
}

// A command the bridge cannot carry out never vanishes: it is answered, naming its topic, on
// the module's error topic, or on the bridge's own when no module of this bridge has the name.
TEST_F(BridgeProcessTest, CommandTopicsThatNameNoCommandAreAnswered) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config());
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/outputs", 1, 5s)) << Log();
    const struct {
        std::string topic;
        std::string errorTopic;
        std::string command;
    } cases[] = {
        {kRoot + "m1/outputs/9/set", kRoot + "m1/error", "outputs/9/set"},
        {kRoot + "m1/output/set", kRoot + "m1/error", "output/set"},
        {kRoot + "m1/status/clr/set", kRoot + "m1/error", "status/clr/set"},
        {kRoot + "m1/stat/clear", kRoot + "m1/error", "stat/clear"},
        {kRoot + "nobody/outputs/set", kRoot + "error", kRoot + "nobody/outputs/set"},
        {kRoot + "nobody/outputs/3/set", kRoot + "error", kRoot + "nobody/outputs/3/set"},
    };
    std::map<std::string, std::size_t> answers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        dashboard.Send(c.topic, "ON");
        ASSERT_TRUE(dashboard.messages.WaitFor(c.errorTopic, ++answers[c.errorTopic], 5s)) << Log();
        const json error = Latest(dashboard, c.errorTopic.substr(kRoot.size()));
        EXPECT_EQ(error["command"], c.command);
        EXPECT_NE(error["error"].get<std::string>().find(c.topic), std::string::npos) << error;
    }
    EXPECT_EQ(module_->WrittenOutputs(), 0);
}

TEST_F(BridgeProcessTest, BrokerReachedOverTls) {
    const TestCertificates certificates;
    ASSERT_TRUE(certificates.Ok()) << certificates.Error();
    RunningBroker broker(BrokerTlsFiles{certificates.CaFile(), certificates.ServerCertFile(),
                                        certificates.ServerKeyFile()});
    ASSERT_TRUE(broker.Ok()) << broker.Error();
    Subscriber dashboard(broker.Port(), "rt417/#"); // the plain listener, watching
    ASSERT_TRUE(dashboard.Ok());
    // The CA file named relative to the configuration file, as an installed one would.
    std::filesystem::copy_file(certificates.CaFile(), dir_ / "broker-ca.pem");
    json config = Config();
    config["broker"]["port"] = broker.TlsPort();
    config["broker"]["tls"] = {{"ca_file", "broker-ca.pem"}};
    StartBridge(config);
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", 1, 5s)) << Log();
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
}

TEST_F(BridgeProcessTest, KilledBridgeLeavesItsLastWill) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config());
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "online", kUp, 5s)) << Log();
    bridge_->Signal(SIGKILL);
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "online", kDown, 5s));
}

TEST_F(BridgeProcessTest, BadStartsEndWithTheirStatus) {
    // A configuration error: status 2, and the place named.
    json config = Config();
    config["buses"][0]["modules"][0]["address"] = 256;
    StartBridge(config);
    EXPECT_EQ(bridge_->Wait(5000), 2);
    EXPECT_NE(Log().find("buses[0].modules[0].address"), std::string::npos) << Log();

    // A password file others may read: status 1, and the password is not shown.
    const std::string secret = (dir_ / "secret").string();
    std::ofstream(secret) << "hunter2\n";
    ::chmod(secret.c_str(), 0644);
    config = Config();
    config["broker"]["username"] = "bridge";
    config["broker"]["password_file"] = secret;
    StartBridge(config);
    EXPECT_EQ(bridge_->Wait(5000), 1);
    EXPECT_NE(Log().find("readable or writable by others"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("hunter2"), std::string::npos);

    bridge_ = std::make_unique<BridgeProcess>(
        std::vector<std::string>{std::string(RT417_BIN_DIR) + "/rt417-bridge", "--bogus"},
        (dir_ / "bridge.log").string());
    EXPECT_EQ(bridge_->Wait(5000), 2);
}

} // namespace
