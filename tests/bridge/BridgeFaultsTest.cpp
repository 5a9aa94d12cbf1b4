// The service's answers to what goes wrong around it: stale commands, a stop with many modules,
// half-broken modules, files that cannot be opened, ambiguous documents, a new configuration,
// retired modules, and a broker that will not have it.

#include "protocol/ModuleCommands.h"
#include "tests/bridge/BridgeFixture.h"
#include "tests/bridge/TestCertificates.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using protocol::kCmdReadLive;
using protocol::kCmdReadStatus;
using protocol::kCmdWriteLive;

// An empty text counts as ASCII. The cast matters where char is signed: a UTF-8 lead byte such as
// 0xC4 would read as -60 and pass for less than 0x80.
bool AllAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The retained value 129 and the live value 6 differ, so whichever of them drove the outputs can
// be told from the module itself. The dashboard subscribes before the bridge starts, so nothing
// the bridge publishes at its start is missed.
TEST_F(BridgeProcessTest, RetainedCommandIsNeverCarriedOut) {
    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.Ok());
    // Left on the broker by some client long ago: it must not drive the outputs now.
    dashboard.Send(kRoot + "m1/outputs/set", "129", true);
    dashboard.Send(kRoot + "m1/status/clear", "", false); // nothing retained: deletes nothing
    StartBridge(Config());
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/error", 1, 5s)) << Log();
    EXPECT_NE(Latest(dashboard, "m1/error")["error"].get<std::string>().find("retained"),
              std::string::npos);
    // A live command goes through, and the retained one stays undone.
    dashboard.Send(kRoot + "m1/outputs/set", "6");
    ASSERT_TRUE(dashboard.messages.WaitForContaining(kRoot + "m1/outputs", "\"value\":6", 5s))
        << Log();
    EXPECT_EQ(module_->WrittenOutputs(), 6);
    // Counted once the live command is through: the refusal is logged one time, and the live
    // command is not mistaken for a retained one.
    EXPECT_EQ(Occurrences(Log(), "retained command"), 1u) << Log();
}

TEST_F(BridgeProcessTest, StopPublishesEveryModuleOfflineAndLeavesCleanly) {
    // Four buses of 32 modules: a stop has 128 modules to publish offline at once.
    constexpr int kBuses = 4;
    constexpr int kModules = 32;
    std::vector<std::unique_ptr<fixtures::RunningSimulator>> buses;
    json config = Config();
    // The fixture's own bus is dropped from the document. Each of the four simulators answers at
    // addresses 1 to 32, so only the names, b0m1 to b3m32, keep the modules' topics apart.
    config["buses"] = json::array();
    for (int b = 0; b < kBuses; ++b) {
        buses.push_back(std::make_unique<fixtures::RunningSimulator>(Modules(kModules)));
        ASSERT_TRUE(buses.back()->Ok()) << buses.back()->Error();
        json modules = json::array();
        for (int a = 1; a <= kModules; ++a) {
            modules.push_back(
                {{"address", a}, {"name", "b" + std::to_string(b) + "m" + std::to_string(a)}});
        }
        config["buses"].push_back(
            {{"name", "bus" + std::to_string(b)},
             {"link", "lan:127.0.0.1:" + std::to_string(buses.back()->Port())},
             {"timeout", 1000},
             {"modules", modules}});
    }
    // Each + stands for exactly one level: rt417/test/b0m1/online matches, the bridge's own
    // rt417/test/online does not. That keeps the topics counted below at 128 and not 129.
    Subscriber dashboard(broker_.Port(), "rt417/+/+/online");
    ASSERT_TRUE(dashboard.Ok());
    StartBridge(config);
    // Builds the condition for WaitUntil: the last payload of each topic counts, and all 128
    // topics must have been seen, so a module that never reported fails it as surely as one in the
    // wrong state. The payload is copied into the inner lambda because that lambda outlives this
    // call's parameter.
    const auto allAre = [&](const std::string& payload) {
        return [&, payload](const std::vector<Message>& all) {
            std::map<std::string, std::string> latest;
            for (const Message& m : all) {
                latest[m.topic] = m.payload;
            }
            return latest.size() == kBuses * kModules &&
                   std::all_of(latest.begin(), latest.end(),
                               [&](const auto& entry) { return entry.second == payload; });
        };
    };
    ASSERT_TRUE(dashboard.messages.WaitUntil(allAre(kUp), 20s)) << Log();
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
    // What the broker holds for a newcomer: every module offline.
    Subscriber late(broker_.Port(), "rt417/+/+/online");
    EXPECT_TRUE(late.messages.WaitUntil(allAre(kDown), 5s));
    Subscriber bridgeState(broker_.Port(), kRoot + "online");
    EXPECT_TRUE(bridgeState.messages.WaitForLatest(kRoot + "online", kDown, 5s));
    // A clean goodbye, not a lost connection.
    const std::string brokerLog = broker_.Log();
    EXPECT_NE(brokerLog.find("Client rt417-bridge-test disconnected."), std::string::npos)
        << brokerLog;
    EXPECT_EQ(brokerLog.find("out of memory"), std::string::npos) << brokerLog;
}

TEST_F(BridgeProcessTest, ModuleThatOnlyIdentifiesItselfBacksOffInsteadOfFlapping) {
    // The last argument is the simulated module's index, not its address: 2 is m3, at address 3.
    // With both read commands mute it still answers its identification, which is the half-broken
    // state wanted here.
    module_->MuteCommand(kCmdReadLive, true, 2);
    module_->MuteCommand(kCmdReadStatus, true, 2);
    Subscriber dashboard(broker_.Port(), "rt417/#");
    // A timeout of 100 ms instead of the default 1000 lets the unanswered polls of m3 fail
    // quickly, so several probes fit into the wait below.
    StartBridge(Config(100));
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m3/ident", 1, 5s)) << Log();
    ASSERT_TRUE(WaitForLog("m3", 5s)) << Log();
    std::this_thread::sleep_for(4s);
    // Its identification and configuration once (twice when the first identification came
    // before the broker's connection, which publishes the state again), never once per probe,
    // and never online: no poll ever answered.
    EXPECT_LE(dashboard.messages.On(kRoot + "m3/config").size(), 2u) << Log();
    // Passes with no message at all as well: m3 may have said offline or nothing, but must not
    // have said online.
    for (const Message& m : dashboard.messages.On(kRoot + "m3/online")) {
        EXPECT_EQ(m.payload, kDown) << Log();
    }
    EXPECT_NE(Log().find("answers its identification but not its polls"), std::string::npos)
        << Log();
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m3/error", 1, 1s)) << Log();
    EXPECT_NE(Latest(dashboard, "m3/error")["error"].get<std::string>().find("identification"),
              std::string::npos);
    // The others are served meanwhile.
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 1s));
}

// One kind of poll fails while the others succeed, so the module must stay online and the failure
// must show in its health topic and in the log. Unmuting the command then has to clear both. Index
// 1 is m2.
TEST_F(BridgeProcessTest, PollKindThatAlwaysFailsIsReportedAndItsEndToo) {
    module_->MuteCommand(kCmdReadStatus, true, 1);
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config(100));
    ASSERT_TRUE(WaitForLog("module m2: status polls failing", 5s)) << Log();
    // Waits until the newest m2/health message lists exactly the expected failing polls:
    // ["status"] or an empty array. Older messages are not considered, so a state that has since
    // changed cannot satisfy it.
    const auto healthFailing = [&](bool failing) {
        return dashboard.messages.WaitUntil(
            [&](const std::vector<Message>& all) {
                for (auto it = all.rbegin(); it != all.rend(); ++it) {
                    if (it->topic == kRoot + "m2/health") {
                        // Parsing without exceptions yields a discarded value for malformed text.
                        // That is no object, so the condition is simply not met and the wait goes
                        // on until its limit.
                        const json health = json::parse(it->payload, nullptr, false);
                        return health.is_object() &&
                               health["failing"] == (failing ? json{"status"} : json::array());
                    }
                }
                return false;
            },
            5s);
    };
    EXPECT_TRUE(healthFailing(true)) << Log();
    // It answers the other polls: still online.
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m2/online", kUp, 1s));
    module_->MuteCommand(kCmdReadStatus, false, 1);
    EXPECT_TRUE(WaitForLog("module m2: status polls answer again", 5s)) << Log();
    EXPECT_TRUE(healthFailing(false)) << Log();
    // Many status polls failed between the mute and the unmute; the log holds the change of state,
    // not a line for each failure.
    EXPECT_EQ(Occurrences(Log(), "module m2: status polls failing"), 1u) << Log();
}

// The broker's TLS object of a configuration; empty names left out.
json Tls(const std::string& ca, const std::string& cert, const std::string& key) {
    json tls{{"ca_file", ca}};
    // Certificate and key go in together: with cert empty, key is left out too, whatever it holds.
    if (!cert.empty()) {
        tls["cert_file"] = cert;
        tls["key_file"] = key;
    }
    return json{{"tls", tls}};
}

// Runs each unusable file through --check and then through a normal start, expecting exit status 1
// and the name of the offending key both times. A document with the same password setting but a
// file only its owner can read must then pass with status 0.
TEST_F(BridgeProcessTest, CheckOpensEveryFileTheServiceWould) {
    const TestCertificates certificates;
    ASSERT_TRUE(certificates.Ok()) << certificates.Error();
    const std::string secret = (dir_ / "secret").string();
    // The unnamed stream is destroyed at the end of the statement, so the text is on file before
    // the mode is changed.
    std::ofstream(secret) << "hunter2\n";
    ::chmod(secret.c_str(), 0600);
    // Same content as the other secret but readable by group and others, so only its mode can be
    // the reason for the refusal.
    const std::string open = (dir_ / "open-secret").string();
    std::ofstream(open) << "hunter2\n";
    ::chmod(open.c_str(), 0644);
    const std::string missing = (dir_ / "missing.pem").string();
    struct Case {
        const char* what;
        json broker;     // merged into the broker's object
        const char* key; // named in the message
    } cases[] = {
        {"missing password",
         {{"username", "u"}, {"password_file", missing}},
         "broker.password_file"},
        {"readable password", {{"username", "u"}, {"password_file", open}}, "broker.password_file"},
        {"password folder",
         {{"username", "u"}, {"password_file", dir_.string()}},
         "broker.password_file"},
        {"missing CA", Tls(missing, "", ""), "broker.tls.ca_file"},
        {"missing certificate", Tls(certificates.CaFile(), missing, certificates.ServerKeyFile()),
         "broker.tls.cert_file"},
        {"missing key", Tls(certificates.CaFile(), certificates.ServerCertFile(), missing),
         "broker.tls.key_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json config = Config();
        // The merge works on the broker's top-level keys: port and reconnect times of Config()
        // stay, the case's keys are added. Starting from a fresh document each round keeps one
        // case's keys out of the next.
        config["broker"].update(c.broker);
        const std::string file = WriteConfig(config);
        StartBridgeWith({"--config", file, "--check"});
        EXPECT_EQ(bridge_->Wait(5000), 1) << Log();
        EXPECT_NE(Log().find(c.key), std::string::npos) << Log();
        EXPECT_EQ(Log().find("good"), std::string::npos) << Log();
        // The password itself must not reach the log, even in the case where its file could be
        // read and was refused for its mode.
        EXPECT_EQ(Log().find("hunter2"), std::string::npos);
        // The CA file of this case is a good one. Blaming it for the missing certificate would
        // send the reader to the wrong key.
        if (std::string(c.key) == "broker.tls.cert_file") {
            EXPECT_EQ(Log().find("ca_file"), std::string::npos) << Log();
        }
        // The service refuses it the same way.
        StartBridgeWith({"--config", file});
        EXPECT_EQ(bridge_->Wait(5000), 1) << Log();
        EXPECT_NE(Log().find(c.key), std::string::npos) << Log();
    }
    // And a good one with its files is good.
    json config = Config();
    config["broker"].update({{"username", "u"}, {"password_file", secret}});
    StartBridgeWith({"--config", WriteConfig(config), "--check"});
    EXPECT_EQ(bridge_->Wait(5000), 0) << Log();
}

TEST_F(BridgeProcessTest, DuplicateKeysAreRefusedByName) {
    // A json object holds one value for a key, so the duplicate has to be spliced into the text:
    // "address":1, becomes "address":1,"address":4, in the first module. The compact dump() has no
    // blanks, which the search text relies on.
    std::string text = Config().dump();
    const std::string first = "\"address\":1,";
    ASSERT_NE(text.find(first), std::string::npos);
    text.replace(text.find(first), first.size(), first + "\"address\":4,");
    StartBridgeWith({"--config", WriteConfigText(text), "--check"});
    // Status 2 for a document that is wrong in itself, where a file that cannot be used gives 1.
    EXPECT_EQ(bridge_->Wait(5000), 2) << Log();
    EXPECT_NE(Log().find("buses[0].modules[0].address: given twice"), std::string::npos) << Log();

    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config());
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    dashboard.Send(kRoot + "m1/outputs/set", R"({"value": 3, "value": 5})");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/error", 1, 5s)) << Log();
    EXPECT_NE(Latest(dashboard, "m1/error")["error"].get<std::string>().find("value: given twice"),
              std::string::npos)
        << Latest(dashboard, "m1/error");
    // Neither 3 nor 5 was written: a command with two values is refused whole instead of one of
    // them being picked.
    EXPECT_EQ(module_->WrittenOutputs(), 0);
}

// Three reloads of one running process: a bus added and a module removed, then a change to one bus
// only, then a document that must be refused. A new message on an ident topic serves as the sign
// that a bus was restarted, so the counts taken before each step matter.
TEST_F(BridgeProcessTest, HangupReadsTheConfigurationAgain) {
    fixtures::RunningSimulator other(Modules(1, 5));
    ASSERT_TRUE(other.Ok()) << other.Error();
    Subscriber dashboard(broker_.Port(), "rt417/#");
    json config = Config();
    StartBridge(config);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s)) << Log();
    const std::size_t identsBefore = dashboard.messages.On(kRoot + "m1/ident").size();

    // A bus added, a module of the other taken away.
    config["buses"][0]["modules"].erase(2);
    config["buses"].push_back({{"name", "line2"},
                               {"link", "lan:127.0.0.1:" + std::to_string(other.Port())},
                               {"modules", {{{"address", 5}, {"name", "x5"}}}}});
    // Overwrites the bridge.json the process was started with; the signal makes it read that same
    // path again, so the file must be complete before the signal is sent.
    WriteConfig(config);
    ::kill(bridge_->Pid(), SIGHUP);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "x5/online", kUp, 5s)) << Log();
    EXPECT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kDown, 5s)) << Log();
    // The bus whose modules changed was restarted: its remaining modules identified afresh.
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/ident", identsBefore + 1, 5s)) << Log();

    // Only the new bus changes now: line1 keeps polling, untouched.
    const std::size_t identsNow = dashboard.messages.On(kRoot + "m1/ident").size();
    config["buses"][1]["modules"][0]["poll"] = {{"inputs", 100}};
    WriteConfig(config);
    ::kill(bridge_->Pid(), SIGHUP);
    ASSERT_TRUE(WaitForLog("reloaded", 5s)) << Log();
    const std::size_t x5Idents = dashboard.messages.On(kRoot + "x5/ident").size();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "x5/ident", x5Idents + 1, 5s)) << Log();
    // Five more input messages, at a poll of 100 ms, show that line1 goes on; the unchanged ident
    // count after them shows that it did so without a restart.
    const std::size_t before = dashboard.messages.On(kRoot + "m1/inputs").size();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", before + 5, 5s)) << Log();
    EXPECT_EQ(dashboard.messages.On(kRoot + "m1/ident").size(), identsNow) << Log();

    // A bad one is refused with its reason, and the running one goes on.
    config["buses"][0]["bogus"] = 1;
    WriteConfig(config);
    ::kill(bridge_->Pid(), SIGHUP);
    ASSERT_TRUE(WaitForLog("buses[0].bogus: unknown key", 5s)) << Log();
    EXPECT_NE(Log().find("keeps running"), std::string::npos) << Log();
    const std::size_t after = dashboard.messages.On(kRoot + "m1/inputs").size();
    EXPECT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/inputs", after + 5, 5s)) << Log();
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
}

TEST_F(BridgeProcessTest, HangupWithNewTopicsConnectsAfresh) {
    // Subscribed to everything, since the new prefix lies outside rt417/#. The site stays "test",
    // so m1 moves from rt417/test/m1 to plant/test/m1.
    Subscriber dashboard(broker_.Port(), "#");
    json config = Config();
    StartBridge(config);
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    config["topic_prefix"] = "plant";
    WriteConfig(config);
    ::kill(bridge_->Pid(), SIGHUP);
    ASSERT_TRUE(dashboard.messages.WaitForLatest("plant/test/m1/online", kUp, 5s)) << Log();
    EXPECT_TRUE(dashboard.messages.WaitForLatest("plant/test/online", kUp, 5s));
    // The old topics are left saying offline, not online for ever.
    EXPECT_EQ(dashboard.messages.On(kRoot + "online").back().payload, kDown);
    EXPECT_EQ(dashboard.messages.On(kRoot + "m1/online").back().payload, kDown);
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
}

// Discovery messages are retained, so those of a module removed while the bridge was down outlive
// both processes' runs. The next start has to find and clear them, though its configuration no
// longer names the module.
TEST_F(BridgeProcessTest, DiscoveryOfARetiredModuleIsRemoved) {
    json config = Config();
    config["home_assistant"] = {{"discovery", true}};
    const std::string m3Inputs = "homeassistant/binary_sensor/rt417_test_m3/DIN0/config";
    {
        Subscriber ha(broker_.Port(), "homeassistant/#");
        StartBridge(config);
        ASSERT_TRUE(ha.messages.WaitFor(m3Inputs, 1, 5s)) << Log();
        EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
    }
    // m3 is taken out of the configuration while the bridge is down.
    config["buses"][0]["modules"].erase(2);
    Subscriber ha(broker_.Port(), "homeassistant/#");
    ASSERT_TRUE(ha.messages.WaitFor(m3Inputs, 1, 5s)); // still held by the broker
    StartBridge(config);
    // An empty retained payload is how MQTT deletes a retained message; a client already
    // subscribed sees it as a message with no content.
    ASSERT_TRUE(ha.messages.WaitForLatest(m3Inputs, "", 5s)) << Log();
    // A newcomer finds m1's entities, and none of m3's.
    std::this_thread::sleep_for(500ms);
    Subscriber late(broker_.Port(), "homeassistant/#");
    // Waiting for one of m1's entities first keeps the loop below from passing merely because
    // nothing has arrived yet.
    ASSERT_TRUE(
        late.messages.WaitFor("homeassistant/binary_sensor/rt417_test_m1/DIN0/config", 1, 5s));
    for (const Message& m : late.messages.Messages()) {
        EXPECT_EQ(m.topic.find("rt417_test_m3"), std::string::npos) << m.topic;
    }
}

TEST_F(BridgeProcessTest, LogsAndErrorsAreEnglishWithTheDriversCodeAndTextApart) {
    // Index 0 is m1. Its reads still answer, so it comes online normally and only the output
    // command fails.
    module_->MuteCommand(kCmdWriteLive, true, 0);
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config(100));
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m1/online", kUp, 5s)) << Log();
    dashboard.Send(kRoot + "m1/outputs/set", "1");
    ASSERT_TRUE(dashboard.messages.WaitFor(kRoot + "m1/error", 1, 5s)) << Log();
    const json error = Latest(dashboard, "m1/error");
    EXPECT_TRUE(AllAscii(error["error"].get<std::string>())) << error;
    EXPECT_EQ(error["code"], 11) << error;
    EXPECT_FALSE(error["driver_text"].get<std::string>().empty()) << error;
    EXPECT_FALSE(AllAscii(error["driver_text"].get<std::string>())) << error; // its own, Czech

    // m3 must have answered a poll first: one that goes silent before its first poll is taken
    // for a module that answers its identification only, and backs off without "offline".
    ASSERT_TRUE(dashboard.messages.WaitForLatest(kRoot + "m3/online", kUp, 5s)) << Log();
    // Moves m3 from address 3 to 9, so the bridge's polls to address 3 go unanswered from here on.
    Readdress(9);
    ASSERT_TRUE(WaitForLog("module m3 (address 3) offline", 5s)) << Log();
    std::string line = Log().substr(Log().find("module m3 (address 3) offline"));
    line = line.substr(0, line.find('\n'));
    EXPECT_NE(line.find("code=11"), std::string::npos) << line;
    // Splits the line at the driver's own words: what comes before them is the bridge's and must
    // be ASCII, what follows may be in another language.
    const std::size_t text = line.find("driver_text=\"");
    ASSERT_NE(text, std::string::npos) << line;
    EXPECT_TRUE(AllAscii(line.substr(0, text))) << line;
}

TEST_F(BridgeProcessTest, TwoBridgesOfOneSiteAreToldApart) {
    StartBridge(Config());
    ASSERT_TRUE(WaitForLog("connected to", 5s)) << Log();
    // Built directly because StartBridgeWith would drop the first bridge. Both read the same
    // bridge.json and so use the same client id, but each writes a log of its own.
    BridgeProcess second(
        {std::string(RT417_BIN_DIR) + "/rt417-bridge", "--config", (dir_ / "bridge.json").string()},
        (dir_ / "second.log").string());
    const std::string expected = "another client with the same client id";
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Either log will do. A broker that gets a second connection with a client id in use closes
    // the first one, and as both reconnect they can displace each other in turn.
    while (Log().find(expected) == std::string::npos &&
           second.Output().find(expected) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(Log().find(expected) != std::string::npos ||
                second.Output().find(expected) != std::string::npos)
        << Log() << "\n--- second:\n"
        << second.Output();
}

TEST_F(BridgeProcessTest, BrokerRefusingTheLoginIsAConfigurationError) {
    RunningBroker closed(std::nullopt, false);
    ASSERT_TRUE(closed.Ok()) << closed.Error();
    json config = Config();
    config["broker"]["port"] = closed.Port();
    // Raised from the fixture's 400 while reconnect_min stays at 100, so a wait of 60000 ms shows
    // the bridge going straight to the longest delay, and a quick retry would fall within the 1.5
    // s below.
    config["broker"]["reconnect_max"] = 60000;
    StartBridge(config);
    ASSERT_TRUE(WaitForLog("broker refused", 5s)) << Log();
    std::this_thread::sleep_for(1500ms);
    // Plainly, once, and the next try far away instead of the quick retries of a network blip.
    EXPECT_EQ(Occurrences(Log(), "broker refused"), 1u) << Log();
    EXPECT_NE(Log().find("broker.username"), std::string::npos) << Log();
    EXPECT_NE(Log().find("next try in 60000 ms"), std::string::npos) << Log();
}

} // namespace
