// Desired profiles in the bridge: read with the configuration (a bad one refused naming its file
// and line), and the module's drift from it published at identification and periodically.

#include "bridge/BusWorker.h"
#include "bridge/Config.h"
#include "journal/Read.h"
#include "tests/bridge/FakePort.h"
#include "tests/bridge/Recorder.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Follows a desired profile from its file to the module. The first tests parse configurations
// built by this helper, which adds keys to the one module, with profiles kept in a scratch
// directory. The later ones run a BusWorker on a fake bus: it compares the module with the
// profile, publishes the difference on the drift topic and, on an apply command, writes the
// differing settings. An apply is told twice, on its result topic and in a journal file, and both
// are read back here.
std::string Document(const std::string& moduleKeys) {
    return R"({"site": "s", "broker": {},
               "buses": [{"name": "b", "link": "lan:127.0.0.1:5000", "drift_interval": 5000,
                          "modules": [{"address": 1, "name": "m")" +
           moduleKeys + "}]}]}";
}

TEST(DriftConfig, TheProfileIsReadWithTheConfigurationAndABadOneNamesFileAndLine) {
    testsupport::ScratchDirectory scratch;
    // The same values are written out as a profile and compared after parsing, so the test covers
    // the way through the text and back.
    const config::model::ProfileValues defaults =
        config::model::ProfileValuesOf(data::DefaultImage());
    scratch.Write("good.profile", config::model::ProfileText(defaults, "commissioned"));
    scratch.Write("bad.profile", "rt417-profile 1\nk1 = 1\nk1 = 2\n");

    bridge::ConfigResult result =
        bridge::ParseConfig(Document(R"(, "profile": "good.profile")"), scratch.Path());
    ASSERT_TRUE(result.config) << result.error;
    const bridge::BusConfig& bus = result.config->buses[0];
    EXPECT_EQ(bus.driftInterval, 5000ms);
    // The relative name is joined to the configuration's directory, as other file names in the
    // document are.
    EXPECT_EQ(bus.modules[0].profile, scratch.PathOf("good.profile"));
    EXPECT_EQ(bus.modules[0].desired, defaults);
    result = bridge::ParseConfig(Document(""), scratch.Path());
    ASSERT_TRUE(result.config) << result.error;
    // Without a profile there is no desired state at all, which is different from a profile full
    // of default values.
    EXPECT_EQ(result.config->buses[0].modules[0].desired, std::nullopt);

    struct Case {
        const char* keys;
        std::string error;
    };
    // A profile with a bad line is named with file and line, a missing file with its name alone,
    // and an empty name is refused before a file is looked for.
    for (const Case& c :
         {Case{R"(, "profile": "bad.profile")",
               "buses[0].modules[0].profile: " + scratch.PathOf("bad.profile") + ":3: "},
          Case{R"(, "profile": "none.profile")",
               "buses[0].modules[0].profile: " + scratch.PathOf("none.profile") + ": "},
          Case{R"(, "profile": "")", "buses[0].modules[0].profile: empty"}}) {
        result = bridge::ParseConfig(Document(c.keys), scratch.Path());
        EXPECT_FALSE(result.config) << c.keys;
        // rfind with position 0 finds the text at the very start or not at all, so this checks
        // that the error begins with the expected text.
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    }
}

// The profile of a module that takes writes is checked as a write checks it, so that --check, a
// start and a reload refuse what an apply would write and the module could no longer serve.
TEST(DriftConfig, AProfileAWriteRefusesIsRefusedForAModuleThatTakesWrites) {
    testsupport::ScratchDirectory scratch;
    config::model::ProfileValues values = config::model::ProfileValuesOf(data::DefaultImage());
    // FindSetting points into the table that Settings() returns, so the distance from its first
    // element is the setting's index in the profile values. The name must be one the table holds.
    const auto index = [](const char* name) {
        return static_cast<std::size_t>(config::model::FindSetting(name) -
                                        config::model::Settings().data());
    };
    // The values form a readable profile, so the refusal below comes from the check made for
    // writes and not from the parser of the profile.
    values[index("k1")] = 65535;
    values[index("k2")] = 0;
    scratch.Write("held.profile", config::model::ProfileText(values));

    // The same file is parsed twice, once with "writes" and once without, so that key alone
    // decides the outcome.
    bridge::ConfigResult result = bridge::ParseConfig(
        Document(R"(, "writes": true, "profile": "held.profile")"), scratch.Path());
    EXPECT_FALSE(result.config);
    EXPECT_EQ(result.error.rfind("buses[0].modules[0].profile: " + scratch.PathOf("held.profile") +
                                     " holds values a write refuses: k1 = 65535",
                                 0),
              0u)
        << result.error;
    // Compared only, never written: a profile saved from such a module stays good for drift.
    result = bridge::ParseConfig(Document(R"(, "profile": "held.profile")"), scratch.Path());
    ASSERT_TRUE(result.config) << result.error;
}

TEST(Drift, PublishedAtIdentificationAndWhenAPeriodicCheckFindsAChange) {
    FakeBus fake;
    fake.Add(1);
    fake.Add(2);
    bridge::BusConfig bus;
    bus.name = "line1";
    bus.linkText = "lan:127.0.0.1:5000";
    // Set directly in the structure and much shorter than the 5000 ms in the parsed document
    // above, so that several checks fit into a short test.
    bus.driftInterval = 100ms;
    bridge::ModuleConfig watched;
    watched.address = 1;
    watched.name = "boiler";
    watched.poll = bridge::PollConfig{50ms, std::nullopt, std::nullopt};
    watched.profile = "/etc/rt417/boiler.profile";
    // The profile starts out equal to the default image, which is also what the fake module holds,
    // so the changes made below are the whole difference.
    watched.desired = config::model::ProfileValuesOf(data::DefaultImage());
    (*watched.desired)[config::model::FindSetting("k1") - config::model::Settings().data()] = 250;
    // A profile from another module: its address and baud rate are no drift.
    (*watched.desired)[config::model::FindSetting("address") - config::model::Settings().data()] =
        9;
    // A second module without a profile on the same bus, to show that nothing is published about
    // drift for it.
    bridge::ModuleConfig plain = watched;
    plain.address = 2;
    plain.name = "pump";
    plain.profile.clear();
    plain.desired.reset();
    bus.modules = {watched, plain};
    Recorder recorder;
    bridge::BusWorker worker(bus, bridge::Topics("site"), fake.MakePort(), recorder,
                             [](bridge::LogLevel, const std::string&) {});
    worker.Start();

    const std::string topic = "rt417/site/boiler/drift";
    ASSERT_TRUE(recorder.WaitFor(topic));
    json drift = json::parse(recorder.On(topic).back().payload);
    EXPECT_TRUE(recorder.On(topic).back().retained);
    EXPECT_EQ(drift["in_sync"], false);
    EXPECT_EQ(drift["profile"], "/etc/rt417/boiler.profile");
    // The complete object is compared, so a stray entry fails the test. The profile's address 9
    // against the module's 1 must not appear here.
    EXPECT_EQ(drift["differences"], json::parse(R"({"k1": {"profile": 250, "module": )" +
                                                std::to_string(data::DefaultImage().K1) + "}}"));

    // Set right behind the bridge's back: the next check finds it.
    fake.Change(1, [](FakeModuleState& m) { m.config.K1 = 250; });
    // The text has no space after the colon because payloads are written as compact JSON.
    ASSERT_TRUE(recorder.WaitForContaining(topic, "\"in_sync\":true", 2s));
    // Unchanged checks publish nothing new.
    const std::size_t published = recorder.On(topic).size();
    // At one check every 100 ms, 350 ms holds about three of them.
    std::this_thread::sleep_for(350ms);
    EXPECT_EQ(recorder.On(topic).size(), published);
    // Shows that the quiet above is not from checks having stopped: the start reads the
    // identification once and the later checks read it again.
    EXPECT_GE(fake.Get(1).identReads, 3);
    EXPECT_TRUE(recorder.On("rt417/site/pump/drift").empty());
    worker.Stop();
}

// Sets up one writable module whose profile differs from it in four settings, of which an apply
// may write two. The worker is declared last and is destroyed first, before the recorder, the fake
// bus and the directory with its journal.
class ApplyTest : public ::testing::Test {
protected:
    // k1 and dout_initial are to be written, while baud and address differ only to prove they are
    // left alone: writing them would change how the module is reached on the bus.
    ApplyTest() {
        fake_.Add(1);
        bus_.name = "line1";
        bus_.linkText = "lan:127.0.0.1:5000";
        bus_.journal = scratch_.PathOf("journal.jsonl");
        bridge::ModuleConfig module;
        module.address = 1;
        module.name = "boiler";
        module.writes = true;
        module.poll = bridge::PollConfig{50ms, std::nullopt, std::nullopt};
        module.profile = "/etc/rt417/boiler.profile";
        module.desired = config::model::ProfileValuesOf(data::DefaultImage());
        (*module.desired)[Index("k1")] = 250;
        (*module.desired)[Index("dout_initial")] = 0x81;
        (*module.desired)[Index("baud")] = 8;    // 115200 Bd: kept as the module has it
        (*module.desired)[Index("address")] = 9; // likewise
        bus_.modules = {module};
    }

    // The same pointer distance as in the profile test above. It is static and needs no fixture
    // state, so the constructor can use it while the members are being filled.
    static std::size_t Index(const char* name) {
        return static_cast<std::size_t>(config::model::FindSetting(name) -
                                        config::model::Settings().data());
    }

    // Returns once the first drift message is out, so the module is identified and compared before
    // a test sends its apply. It therefore suits only a configuration with a profile.
    void Start() {
        worker_ = std::make_unique<bridge::BusWorker>(bus_, bridge::Topics("site"),
                                                      fake_.MakePort(), recorder_,
                                                      [](bridge::LogLevel, const std::string&) {});
        worker_->Start();
        ASSERT_TRUE(recorder_.WaitFor("rt417/site/boiler/drift"));
    }

    // The command needs no payload: what to write comes from the profile in the configuration.
    void Apply() {
        worker_->Submit("boiler",
                        bridge::CommandTopic{"boiler", bridge::CommandKind::ApplyConfig, 0}, "");
    }

    // Parses the results in the order they were published. The check inside is EXPECT because a
    // fatal assertion is not possible in a function that returns a value.
    std::vector<json> Results() const {
        std::vector<json> results;
        for (const Message& m : recorder_.On("rt417/site/boiler/config/apply/result")) {
            EXPECT_FALSE(m.retained);
            results.push_back(json::parse(m.payload));
        }
        return results;
    }

    testsupport::ScratchDirectory scratch_;
    FakeBus fake_;
    bridge::BusConfig bus_;
    Recorder recorder_;
    std::unique_ptr<bridge::BusWorker> worker_;
};

TEST_F(ApplyTest, WritesTheDriftKeepingAddressAndBaudAndPutsItOnRecord) {
    Start();
    Apply();
    // Drift turning to in sync is the last thing to wait for: the module was written and then
    // compared again.
    ASSERT_TRUE(recorder_.WaitForContaining("rt417/site/boiler/drift", "\"in_sync\":true", 3s));
    worker_->Stop();
    const FakeModuleState module = fake_.Get(1);
    EXPECT_EQ(module.config.K1, 250);
    EXPECT_EQ(module.config.DoutInitial, 0x81);
    EXPECT_EQ(module.config.BaudIndex, data::DefaultImage().BaudIndex);
    EXPECT_EQ(module.config.Address, data::DefaultImage().Address);
    // Two of the four differing settings were written, one write each, and settings already equal
    // were not written again.
    EXPECT_EQ(module.settingWrites, 2);

    const std::vector<json> results = Results();
    ASSERT_EQ(results.size(), 2u);
    // The start of the writing is told before its outcome, so one apply gives two results.
    EXPECT_EQ(results[0]["state"], "writing");
    EXPECT_EQ(results[1]["state"], "ok");
    EXPECT_EQ(results[1]["settings"]["k1"],
              json({{"before", data::DefaultImage().K1}, {"after", 250}}));
    journal::Contents contents;
    std::string error;
    ASSERT_TRUE(journal::Read(bus_.journal, contents, error)) << error;
    // An apply leaves two entries. The first is made before the outcome is known and reads as
    // interrupted if nothing follows it; the second carries the result. If the program died
    // between them, the first alone would still show that a write was under way.
    ASSERT_EQ(contents.entries.size(), 2u);
    EXPECT_EQ(contents.entries[0].outcome, journal::Outcome::Interrupted);
    const journal::Entry& done = contents.entries[1];
    EXPECT_EQ(done.outcome, journal::Outcome::Ok);
    EXPECT_EQ(done.program, "rt417-bridge");
    EXPECT_EQ(done.operation, "config apply /etc/rt417/boiler.profile");
    EXPECT_EQ(done.ident, "FAKE1");
    // Settings by name (a JSON object: in the order of their names).
    ASSERT_EQ(done.changes.size(), 2u);
    EXPECT_EQ(done.changes[0].name, "dout_initial");
    EXPECT_EQ(done.changes[0].before, 0);
    EXPECT_EQ(done.changes[0].after, 0x81);
    EXPECT_EQ(done.changes[1].name, "k1");

    // In sync: nothing more is written or journalled.
    worker_.reset();
    recorder_.Clear();
    Start();
    Apply();
    ASSERT_TRUE(recorder_.WaitForContaining("rt417/site/boiler/config/apply/result", "in_sync"));
    worker_->Stop();
    EXPECT_EQ(fake_.Get(1).settingWrites, 2);
    // Emptied first, so that the count comes from this reading of the journal alone. It stays at 2
    // because the second apply had nothing to write.
    contents = {};
    ASSERT_TRUE(journal::Read(bus_.journal, contents, error));
    EXPECT_EQ(contents.entries.size(), 2u);
}

TEST_F(ApplyTest, NothingIsWrittenWithoutWritesAProfileOrAJournal) {
    // Each row takes away one thing an apply needs and names the reason that must be given.
    struct Case {
        const char* name;
        std::function<void(bridge::BusConfig&)> change;
        const char* error;
    };
    // /dev/full is a Linux device that can be opened but fails each write as if the disk were
    // full. That row shows that without a journal entry the module is not touched.
    for (const Case& c : {
             Case{"writes", [](bridge::BusConfig& b) { b.modules[0].writes = false; },
                  "writes to this module are not allowed"},
             Case{"profile",
                  [](bridge::BusConfig& b) {
                      b.modules[0].desired.reset();
                      b.modules[0].profile.clear();
                  },
                  "no profile is named"},
             Case{"journal", [](bridge::BusConfig& b) { b.journal = "/dev/full"; },
                  "the journal /dev/full cannot be written (write: "},
         }) {
        // Kept so that the next row starts from the full configuration again and has just its own
        // change.
        bridge::BusConfig saved = bus_;
        c.change(bus_);
        recorder_.Clear();
        // Start is not used here because it waits for a drift message, and the row without a
        // profile has none. The online state comes in all three rows.
        worker_ = std::make_unique<bridge::BusWorker>(bus_, bridge::Topics("site"),
                                                      fake_.MakePort(), recorder_,
                                                      [](bridge::LogLevel, const std::string&) {});
        worker_->Start();
        ASSERT_TRUE(recorder_.WaitFor("rt417/site/boiler/online")) << c.name;
        Apply();
        EXPECT_TRUE(recorder_.WaitForContaining("rt417/site/boiler/error", c.error)) << c.name;
        // Every refusal of an apply is told on its result topic as well, with the same reason.
        EXPECT_TRUE(recorder_.WaitForContaining("rt417/site/boiler/config/apply/result", c.error))
            << c.name;
        // The worker is gone before the totals are read, so a write or result arriving late would
        // still have been counted.
        worker_.reset();
        EXPECT_EQ(fake_.Get(1).settingWrites, 0) << c.name;
        const std::vector<json> results = Results();
        // A refusal is a single result: no "writing" comes before it.
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0]["state"], "refused") << c.name;
        bus_ = saved;
    }
}

// The link lost part-way through an apply: only the settings written before it are reported as
// written, in the journal and on the result topic; the rest are named apart.
TEST_F(ApplyTest, APartWayFailureReportsOnlyWhatReachedTheModule) {
    // Writes are counted from 0, so the first one succeeds and the second one fails.
    fake_.Change(1, [](FakeModuleState& m) { m.writeFailsAt = 1; });
    Start();
    Apply();
    ASSERT_TRUE(recorder_.WaitForContaining("rt417/site/boiler/config/apply/result",
                                            "\"state\":\"failed\""));
    worker_->Stop();
    const std::vector<json> results = Results();
    // "writing" first, then "failed".
    ASSERT_EQ(results.size(), 2u);
    // k1 comes before dout_initial in the profile's order: k1 reached the module.
    EXPECT_EQ(results[1]["settings"],
              json({{"k1", {{"before", data::DefaultImage().K1}, {"after", 250}}}}));
    // A setting is in one list or the other: k1, which was written, is not repeated here.
    EXPECT_EQ(results[1]["not_written"], json({"dout_initial"}));
    journal::Contents contents;
    std::string error;
    ASSERT_TRUE(journal::Read(bus_.journal, contents, error)) << error;
    // The failure closes the record as a success would, so the first entry is again followed by
    // one with the outcome.
    ASSERT_EQ(contents.entries.size(), 2u);
    const journal::Entry& done = contents.entries[1];
    EXPECT_EQ(done.outcome, journal::Outcome::Failed);
    // The journal must agree with the result topic: one change made and one setting named as not
    // written.
    ASSERT_EQ(done.changes.size(), 1u);
    EXPECT_EQ(done.changes[0].name, "k1");
    EXPECT_EQ(done.notWritten, std::vector<std::string>{"dout_initial"});
}

} // namespace
