// Desired profiles end to end: rt417ctl changes a module behind the bridge's back, the bridge
// shows the drift, a retained config/apply is left undone, a live one puts the profile back, and
// both programs' journals hold the writes with their values before and after.

#include "journal/Read.h"
#include "tests/bridge/BridgeFixture.h"
#include "tests/cli/RunProgram.h"

#include "config/model/Settings.h"

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

const std::string kCtl = std::string(RT417_BIN_DIR) + "/rt417ctl";

// Reads a journal that must have no unreadable entries. The checks are EXPECT because an ASSERT
// cannot be used in a function that returns a value; after a failure the result may be short, so
// callers assert its size before they index it.
std::vector<journal::Entry> Settled(const std::string& path) {
    journal::Contents contents;
    std::string error;
    EXPECT_TRUE(journal::Read(path, contents, error)) << error;
    EXPECT_TRUE(contents.skipped.empty()) << path;
    return journal::Settled(contents.entries);
}

TEST_F(BridgeProcessTest, DriftIsShownARetainedApplyLeftUndoneALiveOneCarriedOutAndJournalled) {
    const std::string ctlJournal = (dir_ / "ctl.jsonl").string();
    const std::string profile = (dir_ / "m1.profile").string();
    // Runs rt417ctl against the same simulated module the bridge polls, at address 1. The
    // environment variable gives it a journal of its own, so its writes and the bridge's can be
    // checked separately.
    const auto ctl = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {
            "--link",    "lan:127.0.0.1:" + std::to_string(module_.Port()),
            "--timeout", "1000",
            "--address", "1"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(kCtl, all, {"RT417_JOURNAL=" + ctlJournal});
    };
    // Commissioned: the profile saved, then the module changed by hand.
    ASSERT_EQ(ctl({"config", "save", profile}).status, 0);
    const uint8_t k2Register = config::model::FindSetting("k2")->firstRegister;
    const uint8_t k2Commissioned = module_->Register(k2Register);
    ASSERT_EQ(ctl({"config", "set", "k2=" + std::to_string(k2Commissioned + 3)}).status, 0);

    Subscriber dashboard(broker_.Port(), "rt417/#");
    ASSERT_TRUE(dashboard.Ok());
    // Left on the broker long ago: never carried out.
    dashboard.Send(kRoot + "m1/config/apply", "true", true);
    json config = Config();
    // A check every second, so that a change made during the test shows within the waits below.
    config["buses"][0]["drift_interval"] = 1000;
    // A relative name: the drift message is expected to show it as the full path in the folder of
    // the configuration file.
    config["buses"][0]["modules"][0]["profile"] = "m1.profile";
    config["home_assistant"] = {{"prefix", "ha"}};
    const std::filesystem::path state = dir_ / "state";
    // The bridge's journal is looked for in this folder at the end, apart from the one rt417ctl
    // writes.
    StartBridge(config, {"STATE_DIRECTORY=" + state.string()});

    const std::string drift = kRoot + "m1/drift";
    ASSERT_TRUE(dashboard.messages.WaitFor(drift, 1, 5s)) << Log();
    json shown = Latest(dashboard, "m1/drift");
    EXPECT_EQ(shown["in_sync"], false);
    EXPECT_EQ(shown["profile"], profile);
    // Compares the whole object, so k2 must be the only difference, with the profile's value and
    // the module's side by side.
    EXPECT_EQ(shown["differences"],
              json({{"k2", {{"profile", k2Commissioned}, {"module", k2Commissioned + 3}}}}));
    {
        // Kept by the broker for a dashboard that comes later.
        Subscriber later(broker_.Port(), drift);
        ASSERT_TRUE(later.messages.WaitFor(drift, 1, 5s));
        EXPECT_TRUE(later.messages.On(drift).front().retained);
    }
    ASSERT_TRUE(dashboard.messages.WaitForContaining(kRoot + "m1/error", "retained", 5s)) << Log();
    // The register still holds the changed value: the refusal was not just a message sent along
    // with the write.
    EXPECT_EQ(module_->Register(k2Register), k2Commissioned + 3);
    dashboard.Send(kRoot + "m1/config/apply", "", true); // the retained command removed
    // Home Assistant's problem sensor follows the drift topic (discovery is retained).
    Subscriber homeAssistant(broker_.Port(), "ha/#");
    const std::string sensor = "ha/binary_sensor/rt417_test_m1/drift/config";
    ASSERT_TRUE(homeAssistant.messages.WaitFor(sensor, 1, 5s)) << Log();
    const json discovered = json::parse(homeAssistant.messages.On(sensor).back().payload);
    EXPECT_EQ(discovered["device_class"], "problem");
    EXPECT_EQ(discovered["state_topic"], drift);

    // Changed again while the bridge runs: seen within one check.
    ASSERT_EQ(ctl({"config", "set", "k1=250"}).status, 0);
    // Earlier drift messages list k2 alone, so the appearance of k1 marks a new check and not an
    // old message.
    ASSERT_TRUE(dashboard.messages.WaitForContaining(drift, "\"k1\":{\"profile\"", 4s)) << Log();

    // The same topic and payload as the retained command refused above; only its being live makes
    // the difference.
    dashboard.Send(kRoot + "m1/config/apply", "true");
    ASSERT_TRUE(dashboard.messages.WaitForContaining(kRoot + "m1/config/apply/result",
                                                     "\"state\":\"ok\"", 5s))
        << Log();
    ASSERT_TRUE(dashboard.messages.WaitForContaining(drift, "\"in_sync\":true", 5s)) << Log();
    EXPECT_EQ(module_->Register(k2Register), k2Commissioned);
    // A second opinion from the other program: rt417ctl reads the module itself and finds nothing
    // that differs from the profile.
    EXPECT_EQ(ctl({"config", "diff", profile}).status, 0);

    // rt417ctl's two writes and the bridge's apply, each with its values before and after.
    const std::vector<journal::Entry> ctlWrites = Settled(ctlJournal);
    // Four runs of rt417ctl but two entries: save and diff only read, and leave nothing in the
    // journal.
    ASSERT_EQ(ctlWrites.size(), 2u);
    EXPECT_EQ(ctlWrites[0].changes[0].name, "k2");
    EXPECT_EQ(ctlWrites[0].changes[0].before, k2Commissioned);
    EXPECT_EQ(ctlWrites[0].changes[0].after, k2Commissioned + 3);
    const std::vector<journal::Entry> applies = Settled((state / "journal.jsonl").string());
    // One entry, though two apply commands carried "true": the refused one left no trace here.
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].program, "rt417-bridge");
    EXPECT_EQ(applies[0].outcome, journal::Outcome::Ok);
    EXPECT_EQ(applies[0].address, 1);
    // Both settings are put back by the one apply, listed as k1 before k2 although k2 was the
    // first to drift.
    ASSERT_EQ(applies[0].changes.size(), 2u);
    EXPECT_EQ(applies[0].changes[0].name, "k1");
    EXPECT_EQ(applies[0].changes[0].before, 250);
    EXPECT_EQ(applies[0].changes[1].name, "k2");
    EXPECT_EQ(applies[0].changes[1].before, k2Commissioned + 3);
    EXPECT_EQ(applies[0].changes[1].after, k2Commissioned);
}

// The process is killed outright while settings are being written, so it has no chance to record
// an end. What the journal then says must have been put there before the writing was done.
TEST_F(BridgeProcessTest, ABridgeKilledAmidAnApplyLeavesAJournalSayingWhatWasInHand) {
    // Every answer 40 ms late: an apply of eight settings takes a few seconds.
    fixtures::RunningSimulator::Options options = Modules(1);
    options.faults.late.everyNth = 1;
    options.faults.lateMilliseconds = 40;
    fixtures::RunningSimulator slow(options);
    ASSERT_TRUE(slow.Ok()) << slow.Error();
    const std::string profile = (dir_ / "m1.profile").string();
    // Saved while the module still has its original values; the registers are changed only
    // afterwards, which makes all eight settings differ from the profile.
    ASSERT_EQ(RunProgram(kCtl,
                         {"--link", "lan:127.0.0.1:" + std::to_string(slow.Port()), "--timeout",
                          "1000", "--address", "1", "config", "save", profile},
                         {"RT417_JOURNAL=" + (dir_ / "ctl.jsonl").string()})
                  .status,
              0);
    const std::vector<std::string> changed = {"k1",
                                              "k2",
                                              "dout0_activation",
                                              "dout0_deactivation",
                                              "dout1_activation",
                                              "dout1_deactivation",
                                              "dout2_activation",
                                              "dout2_deactivation"};
    for (const std::string& name : changed) {
        const uint8_t reg = config::model::FindSetting(name)->firstRegister;
        // Changed inside the simulator, not through rt417ctl, so no other program's write is
        // involved. The cast wraps 255 to 0, which still differs from the saved value.
        slow->SetRegister(reg, static_cast<uint8_t>(slow->Register(reg) + 1));
    }
    json config = Config(2000);
    config["buses"][0]["link"] = "lan:127.0.0.1:" + std::to_string(slow.Port());
    // Replaces the fixture's three modules, since this simulator has only the one at address 1.
    // The single poll, every 5000 ms, leaves the slow bus almost entirely to the apply.
    config["buses"][0]["modules"] = json::array({{{"address", 1},
                                                  {"name", "m1"},
                                                  {"writes", true},
                                                  {"profile", profile},
                                                  {"poll", {{"status", 5000}}}}});
    const std::filesystem::path state = dir_ / "state";
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(config, {"STATE_DIRECTORY=" + state.string()});
    ASSERT_TRUE(dashboard.messages.WaitForContaining(kRoot + "m1/drift", "\"in_sync\":false", 20s))
        << Log();
    // An empty payload starts an apply just as "true" does in the test above.
    dashboard.Send(kRoot + "m1/config/apply", "");
    // The first result says that writing has begun. Killing earlier could find nothing in hand,
    // and killing much later could find the apply finished.
    ASSERT_TRUE(dashboard.messages.WaitForContaining(kRoot + "m1/config/apply/result",
                                                     "\"state\":\"writing\"", 10s))
        << Log();
    bridge_->Signal(SIGKILL);
    // Still just the "writing" message: a second one would mean the apply had reached its end and
    // the checks below would prove nothing.
    EXPECT_TRUE(dashboard.messages.On(kRoot + "m1/config/apply/result").size() == 1u)
        << "the apply ended before the kill";

    journal::Contents contents;
    std::string error;
    ASSERT_TRUE(journal::Read((state / "journal.jsonl").string(), contents, error)) << error;
    EXPECT_TRUE(contents.skipped.empty());
    ASSERT_EQ(contents.entries.size(), 1u);
    const journal::Entry& last = contents.entries.back();
    EXPECT_EQ(last.outcome, journal::Outcome::Interrupted);
    EXPECT_EQ(last.operation, "config apply " + profile);
    // All eight changes are recorded, not only those written by then, so a reader can tell which
    // settings may have been touched.
    EXPECT_EQ(last.changes.size(), changed.size());
}

TEST_F(BridgeProcessTest, ABadProfileIsRefusedAtCheckAndAtStartNamingFileAndLine) {
    // The third line is the wrong one, with k9 as its setting; hence the ":3: " expected after the
    // file's path.
    std::ofstream(dir_ / "bad.profile") << "rt417-profile 1\nk1 = 1\nk9 = 2\n";
    json config = Config();
    config["buses"][0]["modules"][1]["profile"] = "bad.profile";
    const std::string file = WriteConfig(config);
    const std::string where = (dir_ / "bad.profile").string() + ":3: ";
    const ProgramRun check =
        RunProgram(std::string(RT417_BIN_DIR) + "/rt417-bridge", {"--check", "--config", file});
    EXPECT_NE(check.status, 0);
    // Either output stream may carry the message, so both are searched together.
    EXPECT_NE((check.out + check.err).find(where), std::string::npos) << check.out << check.err;
    // The same document without --check: the service itself must name the file and line in its
    // log.
    StartBridge(config);
    EXPECT_TRUE(WaitForLog(where, 5s)) << Log();
}

} // namespace
