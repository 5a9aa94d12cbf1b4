// The bus worker against scripted modules: what it publishes, when it gives a module up and
// takes it back, and how it carries out or refuses commands.

#include "bridge/BusWorker.h"
#include "tests/bridge/FakePort.h"
#include "tests/bridge/Recorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace {

using namespace std::chrono_literals;
using bridge::BusConfig;
using bridge::BusWorker;
using bridge::CommandKind;
using bridge::ModuleConfig;
using nlohmann::json;

// Runs a BusWorker on its own thread of work against a fake bus and judges it by the messages it
// hands to a recorder. A test first sets up the bus configuration and the fake modules, then calls
// Start, which builds the worker from them. From there it steers the run by changing fake module
// states or submitting commands, and waits on topics rather than on fixed times where it can. Most
// exact counts are taken after Stop. Waits are cumulative: a wait for two messages counts from the
// start of the recording.
ModuleConfig Module(uint8_t address, const std::string& name, bool writes = false) {
    ModuleConfig module;
    module.address = address;
    module.name = name;
    module.writes = writes;
    module.poll = bridge::PollConfig{50ms, 50ms, 50ms};
    return module;
}

// The worker's log callback writes to log_ through this fixture. worker_ is declared last and so
// destroyed first, while log_, recorder_ and fake_ still exist; keep that order when adding
// members.
class BusWorkerTest : public ::testing::Test {
protected:
    // Three modules share one bus, and boiler alone takes writes, so a command to pump tests the
    // refusal. The small offlineAfter and retryMax let a module be lost and found again within the
    // waits used below.
    BusWorkerTest() {
        bus_.name = "line1";
        bus_.linkText = "lan:127.0.0.1:5000";
        bus_.offlineAfter = 2;
        bus_.retryMax = 200ms;
        bus_.modules = {Module(1, "boiler", true), Module(2, "pump"), Module(3, "fan")};
        for (uint8_t address : {1, 2, 3}) {
            fake_.Add(address);
        }
    }

    // The worker is built here and not in the constructor, so that a test can still change bus_
    // after the fixture is set up. Levels other than Warning go under "log", which lets a test
    // count the warnings by themselves.
    void Start() {
        worker_ = std::make_unique<BusWorker>(
            bus_, bridge::Topics("site"), fake_.MakePort(), recorder_,
            [this](bridge::LogLevel level, const std::string& line) {
                log_.Publish(level == bridge::LogLevel::Warning ? "warning" : "log", line, false);
            });
        worker_->Start();
    }

    // Gives the full topic for the site name used in Start: T("pump", "status") is
    // "rt417/site/pump/status".
    static std::string T(const std::string& module, const std::string& leaf) {
        return "rt417/site/" + module + "/" + leaf;
    }

    // Hands the worker a command already taken apart into module, kind and bit, so no topic text
    // is parsed here. The bit matters for SetOutput; the other kinds leave it at 0.
    void Submit(const std::string& module, CommandKind kind, const std::string& payload,
                unsigned bit = 0) {
        worker_->Submit(module, bridge::CommandTopic{module, kind, bit}, payload);
    }

    // The number is a snapshot while the worker runs. A test that wants to see progress takes it
    // before and after, or waits for the count plus one.
    std::size_t Count(const std::string& topic) const { return recorder_.On(topic).size(); }

    // A topic without messages gives JSON null, so looking up a key in the result fails the
    // comparison instead of reading the back of an empty list.
    json Latest(const std::string& topic) const {
        const auto messages = recorder_.On(topic);
        return messages.empty() ? json() : json::parse(messages.back().payload);
    }

    BusConfig bus_;
    FakeBus fake_;
    Recorder recorder_;
    Recorder log_; // the worker's log lines, under "warning" and "log"
    std::unique_ptr<BusWorker> worker_;
};

TEST_F(BusWorkerTest, IdentifiesThenPublishesEveryPolledValue) {
    // 0xA5 is 1010 0101 in binary, so input 0 is on and input 1 is off. 0x12 has two bits set, the
    // two named FN and PWR below. The first two frequency bytes, low byte first, make 0x3039 =
    // 12345, the digits of the expected 123.45.
    fake_.Change(2, [](FakeModuleState& m) {
        m.inputs = 0xA5;
        m.status = 0x12;
        m.frequency.frequency = {0x39, 0x30, 0x00, 0x02}; // 123.45
    });
    Start();
    // The three polls share one interval, so waiting for a second status leaves the other two time
    // for a first sample.
    ASSERT_TRUE(recorder_.WaitFor(T("pump", "status"), 2));
    worker_->Stop();

    const auto ident = recorder_.On(T("pump", "ident"));
    // One identification gives one message, however many polls followed it.
    ASSERT_EQ(ident.size(), 1u);
    EXPECT_TRUE(ident[0].retained);
    EXPECT_EQ(json::parse(ident[0].payload)["ident"], "FAKE2");
    EXPECT_EQ(json::parse(ident[0].payload)["address"], 2);
    const auto online = recorder_.On(T("pump", "online"));
    ASSERT_EQ(online.size(), 1u);
    EXPECT_EQ(online[0].payload, "online");
    EXPECT_TRUE(online[0].retained);

    // The identification comes before any sample of its module.
    const auto all = recorder_.Messages();
    // Finds the first message of a topic, so that comparing two results with < compares their
    // order of publication. A missing topic gives end(): a missing ident fails the comparison, and
    // a missing frequency fails where its value is read below.
    const auto first = [&](const std::string& topic) {
        return std::find_if(all.begin(), all.end(),
                            [&](const Message& m) { return m.topic == topic; });
    };
    EXPECT_LT(first(T("pump", "ident")), first(T("pump", "frequency")));

    EXPECT_DOUBLE_EQ(Latest(T("pump", "frequency"))["frequency"].get<double>(), 123.45);
    EXPECT_EQ(Latest(T("pump", "inputs"))["DIN0"], true);
    EXPECT_EQ(Latest(T("pump", "inputs"))["DIN1"], false);
    EXPECT_EQ(Latest(T("pump", "status"))["bits"]["FN"], true);
    EXPECT_EQ(Latest(T("pump", "status"))["bits"]["PWR"], true);
    // A sample is not retained, unlike the identification and the online state: a late subscriber
    // gets no stale value.
    EXPECT_FALSE(recorder_.On(T("pump", "frequency")).front().retained);
}

TEST_F(BusWorkerTest, PollsAtTheirOwnIntervals) {
    bus_.modules = {Module(1, "boiler")};
    // The order is frequency, inputs, status. An empty interval means that value is not polled at
    // all, which is why the frequency count must be exactly 0.
    bus_.modules[0].poll = bridge::PollConfig{std::nullopt, 40ms, 200ms};
    Start();
    std::this_thread::sleep_for(1s);
    worker_->Stop();
    // Ratios rather than exact counts, so that a busy machine does not fail the test; the
    // timing itself is measured by the benchmark.
    const auto inputs = static_cast<double>(Count(T("boiler", "inputs")));
    const auto status = static_cast<double>(Count(T("boiler", "status")));
    EXPECT_EQ(Count(T("boiler", "frequency")), 0u);
    // In 1 s a 200 ms interval gives about 5 status messages and a 40 ms interval about 25 inputs.
    // The ideal ratio is 5 and 3 is enough; the upper limit of 26 is the 25 plus one sample at the
    // start.
    EXPECT_GE(status, 3.0);
    EXPECT_LE(status, 7.0);
    EXPECT_GE(inputs, 3.0 * status);
    EXPECT_LE(inputs, 26.0);
}

TEST_F(BusWorkerTest, SilentModuleGoesOfflineWhileOthersKeepTheirRateAndComesBack) {
    Start();
    ASSERT_TRUE(recorder_.WaitForLatest(T("pump", "online"), "online"));
    fake_.Change(2, [](FakeModuleState& m) { m.silent = true; });
    ASSERT_TRUE(recorder_.WaitForLatest(T("pump", "online"), "offline"));

    // Both counts are taken after the module was given up, so what they gain from here on belongs
    // to the silent period and the return.
    const std::size_t before = Count(T("fan", "inputs"));
    const int identBefore = fake_.Get(2).identReads;
    std::this_thread::sleep_for(500ms);
    // The others go on at their 50 ms while the silent one is only probed now and then.
    EXPECT_GE(Count(T("fan", "inputs")) - before, 5u);

    fake_.Change(2, [](FakeModuleState& m) { m.silent = false; });
    ASSERT_TRUE(recorder_.WaitForLatest(T("pump", "online"), "online", 2s));
    // Counted after the module is online again, so that one more message proves the polling itself
    // resumed and not just the online state.
    const std::size_t inputs = Count(T("pump", "inputs"));
    EXPECT_TRUE(recorder_.WaitFor(T("pump", "inputs"), inputs + 1));
    worker_->Stop();
    // Coming back, the identification is read again, and published only when it changed.
    EXPECT_GT(fake_.Get(2).identReads, identBefore);
    EXPECT_EQ(recorder_.On(T("pump", "ident")).size(), 1u);
    EXPECT_EQ(recorder_.On(T("pump", "config")).size(), 1u);
    const auto online = recorder_.On(T("pump", "online"));
    ASSERT_EQ(online.size(), 3u); // true, false, true: each change once
}

TEST_F(BusWorkerTest, BusThatCannotKeepItsRatesIsWarnedOfWhileRunning) {
    // Three modules of 3 polls every 50 ms, each answer 20 ms: 180 ms of work every 50 ms.
    for (uint8_t address : {1, 2, 3}) {
        fake_.Change(address, [](FakeModuleState& m) { m.delay = 20ms; });
    }
    Start();
    ASSERT_TRUE(log_.WaitFor("warning", 1, 5s));
    worker_->Stop();
    // The text must name the bus, since the log line is the only place this test learns which one
    // is overloaded.
    const std::string warning = log_.On("warning").front().payload;
    EXPECT_NE(warning.find("bus line1: cannot keep its poll rates"), std::string::npos) << warning;
    EXPECT_GT(worker_->Counters().behind, 0u);
    // Said at most once a minute, not at every late poll.
    EXPECT_EQ(log_.On("warning").size(), 1u);
}

// The configuration is read with the identification: both retained, before any sample; a
// module whose configuration cannot be read does not count as answering.
TEST_F(BusWorkerTest, ConfigurationIsReadWithTheIdentification) {
    // Values that differ from one another, so that a mix-up of fields would show. Below, the
    // frequency range comes out as text while the other two stay numbers, 0x81 as 129.
    fake_.Change(2, [](FakeModuleState& m) {
        m.config.K1 = 7;
        m.config.FreqRange = 1;
        m.config.DoutInitial = 0x81;
    });
    // Only the configuration read of fan fails; the module still answers otherwise.
    fake_.Change(3, [](FakeModuleState& m) { m.configFails = true; });
    Start();
    ASSERT_TRUE(recorder_.WaitFor(T("pump", "inputs")));
    ASSERT_TRUE(recorder_.WaitForLatest(T("fan", "online"), "offline"));
    const auto config = recorder_.On(T("pump", "config"));
    ASSERT_EQ(config.size(), 1u);
    EXPECT_TRUE(config[0].retained);
    const json values = json::parse(config[0].payload);
    EXPECT_EQ(values["k1"], 7);
    EXPECT_EQ(values["frequency_range"], "1kHz");
    EXPECT_EQ(values["dout_initial"], 0x81);
    const auto all = recorder_.Messages();
    const auto first = [&](const std::string& topic) {
        return std::find_if(all.begin(), all.end(),
                            [&](const Message& m) { return m.topic == topic; });
    };
    // Online is announced after the configuration, so whoever reacts to it finds the configuration
    // already published.
    EXPECT_LT(first(T("pump", "config")), first(T("pump", "online")));
    // The identification is held back together with the failed configuration, and no polling
    // starts.
    EXPECT_TRUE(recorder_.On(T("fan", "ident")).empty());
    EXPECT_TRUE(recorder_.On(T("fan", "inputs")).empty());

    // The worker keeps trying a module it could not identify, so the repaired read brings it
    // online without a restart. The failed attempts left no configuration message, hence the count
    // of one.
    fake_.Change(3, [](FakeModuleState& m) { m.configFails = false; });
    EXPECT_TRUE(recorder_.WaitForLatest(T("fan", "online"), "online", 2s));
    EXPECT_EQ(recorder_.On(T("fan", "config")).size(), 1u);
    worker_->Stop();
}

TEST_F(BusWorkerTest, ModuleSilentFromTheStartIsMarkedOffline) {
    fake_.Change(3, [](FakeModuleState& m) { m.silent = true; });
    Start();
    // Offline is published although no online came before it, so the state of a module that never
    // answered is still told.
    EXPECT_TRUE(recorder_.WaitForLatest(T("fan", "online"), "offline"));
    worker_->Stop();
    EXPECT_TRUE(recorder_.On(T("fan", "ident")).empty());
}

TEST_F(BusWorkerTest, LinkThatCannotOpenIsRetriedAndModulesAreOffline) {
    // Code 17 makes opening the link fail and 0 lets it succeed. The modules are then offline
    // because of the bus, not because one of them stopped answering.
    fake_.SetOpenCode(17);
    Start();
    ASSERT_TRUE(recorder_.WaitForLatest(T("boiler", "online"), "offline"));
    fake_.SetOpenCode(0);
    EXPECT_TRUE(recorder_.WaitForLatest(T("boiler", "online"), "online", 3s));
    worker_->Stop();
    // At least one failed open and the later good one.
    EXPECT_GE(fake_.Opens(), 2);
}

TEST_F(BusWorkerTest, CommandsAreCarriedOutOnlyWhereAllowedAndValid) {
    Start();
    ASSERT_TRUE(recorder_.WaitForLatest(T("pump", "online"), "online"));

    // Before any write the outputs are the module's stored initial state.
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs")));
    EXPECT_EQ(Latest(T("boiler", "outputs"))["source"], "initial");
    // The value may be a hexadecimal string inside an object, or a plain decimal number as in the
    // last write below. Each command carried out publishes the outputs once more, so the counts
    // waited for run from 2 to 5 after the initial message.
    Submit("boiler", CommandKind::SetOutputs, "{\"value\": \"0x81\"}");
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs"), 2));
    EXPECT_EQ(fake_.Get(1).outputsWritten, 0x81);
    EXPECT_EQ(Latest(T("boiler", "outputs"))["value"], 0x81);
    EXPECT_EQ(Latest(T("boiler", "outputs"))["source"], "written");
    // One output by itself: the others stay as written.
    Submit("boiler", CommandKind::SetOutput, "ON", 2);
    // Bit 2 is 0x04, and 0x81 with it set is 0x85. Switching off bit 7, which is 0x80, then leaves
    // 0x05.
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs"), 3));
    EXPECT_EQ(fake_.Get(1).outputsWritten, 0x85);
    Submit("boiler", CommandKind::SetOutput, "OFF", 7);
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs"), 4));
    EXPECT_EQ(fake_.Get(1).outputsWritten, 0x05);
    EXPECT_EQ(Latest(T("boiler", "outputs"))["DOUT2"], true);
    // 129 is 0x81 again. This is the value the check at the end looks for after the refusals.
    Submit("boiler", CommandKind::SetOutputs, "129");
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs"), 5));

    struct Refused {
        const char* module;
        CommandKind kind;
        const char* payload;
        const char* because;
    };
    const Refused refused[] = {
        {"pump", CommandKind::SetOutputs, "1", "not allowed"}, // no writes for this module
        {"pump", CommandKind::ClearStatus, "", "not allowed"},
        {"boiler", CommandKind::SetOutputs, "256", "0-255"},        // out of range
        {"boiler", CommandKind::SetOutputs, "{\"value\":", "JSON"}, // malformed
        {"boiler", CommandKind::ClearStatus, "\"now\"", "empty payload or true"},
    };
    std::size_t errors = 0;
    for (const Refused& r : refused) {
        const std::string topic = T(r.module, "error");
        // Several rows use the same error topic, so the wait is for one message more than there
        // was. Otherwise an earlier row's error would satisfy it.
        const std::size_t before = Count(topic);
        Submit(r.module, r.kind, r.payload);
        ASSERT_TRUE(recorder_.WaitFor(topic, before + 1)) << r.payload;
        const json error = Latest(topic);
        EXPECT_NE(error["error"].get<std::string>().find(r.because), std::string::npos)
            << error.dump();
        EXPECT_EQ(error["command"], bridge::CommandLeaf(r.kind));
        ++errors;
    }
    worker_->Stop();
    EXPECT_EQ(fake_.Get(1).outputsWritten, 0x81); // nothing refused reached a module
    // -1 is what the fake holds while no outputs were written to it, so it can be told from a
    // write of 0.
    EXPECT_EQ(fake_.Get(2).outputsWritten, -1);
    EXPECT_EQ(fake_.Get(2).clears, 0);
    EXPECT_EQ(fake_.Get(1).clears, 0);
}

TEST_F(BusWorkerTest, ClearedStatusIsPublishedAtOnce) {
    bus_.modules = {Module(1, "boiler", true)};
    // With 2000 ms between status polls, a second status within the 1 s allowed below cannot come
    // from polling; it has to come from the command itself.
    bus_.modules[0].poll = bridge::PollConfig{std::nullopt, std::nullopt, 2000ms};
    fake_.Change(1, [](FakeModuleState& m) { m.status = 0x10; });
    Start();
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "status")));
    Submit("boiler", CommandKind::ClearStatus, "true");
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "status"), 2, 1s));
    worker_->Stop();
    EXPECT_EQ(fake_.Get(1).clears, 1);
    EXPECT_EQ(Latest(T("boiler", "status"))["value"], 0);
}

// A module that answers but has not been identified (its configuration read fails): its outputs
// byte is not known, so switching one output is refused rather than taking the others as off.
TEST_F(BusWorkerTest, OneOutputIsRefusedWhileTheOutputsAreNotKnown) {
    bus_.modules = {Module(1, "boiler", true)};
    fake_.Change(1, [](FakeModuleState& m) { m.configFails = true; });
    Start();
    // The link is open once the identification has been asked for.
    for (int i = 0; i < 400 && fake_.Get(1).identReads == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(fake_.Get(1).identReads, 0);
    Submit("boiler", CommandKind::SetOutput, "ON", 3);
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "error")));
    const json error = Latest(T("boiler", "error"));
    EXPECT_NE(error["error"].get<std::string>().find("outputs are not known"), std::string::npos)
        << error.dump();
    // The command is named with its output number, so an error can be matched to the switch it
    // came from.
    EXPECT_EQ(error["command"], "outputs/3/set");
    // All eight at once need no knowledge of the others.
    Submit("boiler", CommandKind::SetOutputs, "6");
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "outputs")));
    worker_->Stop();
    EXPECT_EQ(fake_.Get(1).outputsWritten, 6);
    // Still the single refusal from before: writing the whole byte succeeded although the module
    // was never identified.
    EXPECT_EQ(Count(T("boiler", "error")), 1u);
}

TEST_F(BusWorkerTest, FailedCommandIsReportedWithTheDriverText) {
    Start();
    // Silencing the module after it came online makes the command meet a known module that fails,
    // not one still waiting to be identified.
    ASSERT_TRUE(recorder_.WaitForLatest(T("boiler", "online"), "online"));
    fake_.Change(1, [](FakeModuleState& m) { m.silent = true; });
    Submit("boiler", CommandKind::SetOutputs, "3");
    ASSERT_TRUE(recorder_.WaitFor(T("boiler", "error")));
    worker_->Stop();
    const json error = Latest(T("boiler", "error"));
    // The worker's own sentence, the driver's numeric code and the driver's text are separate
    // keys, so a reader need not take the sentence apart.
    EXPECT_EQ(error["error"], "the command failed: the link driver reported a failure");
    EXPECT_EQ(error["code"], 3);
    EXPECT_EQ(error["driver_text"], "fake text 3");
}

TEST_F(BusWorkerTest, RefreshReadsIdentificationAndConfigurationAnew) {
    Start();
    ASSERT_TRUE(recorder_.WaitFor(T("fan", "config")));
    fake_.Change(3, [](FakeModuleState& m) { m.config.K2 = 500; });
    worker_->Refresh();
    // The identification has not changed, yet it is published again: a refresh forces it out,
    // unlike a module's return from offline, which stays quiet when nothing changed.
    EXPECT_TRUE(recorder_.WaitFor(T("fan", "ident"), 2));
    ASSERT_TRUE(recorder_.WaitFor(T("fan", "config"), 2));
    EXPECT_EQ(Latest(T("fan", "config"))["k2"], 500);
    worker_->Stop();
    // Called after Stop, so that no poll can put an online message behind the final offline one.
    worker_->PublishAllOffline();
    EXPECT_EQ(recorder_.On(T("fan", "online")).back().payload, "offline");
}

} // namespace
