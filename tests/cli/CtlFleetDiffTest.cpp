// config diff --all: every module with a profile ADDRESS.profile in a folder compared with it,
// exit status 3 when any differs, against simulated modules over UDP on 127.0.0.1.

#include "tests/cli/RunCtl.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

namespace {

// Three simulated modules at addresses 1-3, a journal and a folder "plant" of their own.
class CtlFleetDiff : public ::testing::Test {
protected:
    // Runs before each test, so a k1 set by one test cannot reach another: the bus and the folder
    // are new every time. A failed ASSERT here skips the test body, which may then rely on bus_
    // and on the folder being there.
    void SetUp() override {
        fixtures::RunningSimulator::Options options;
        options.modules = {fixtures::RunningSimulator::At(1), fixtures::RunningSimulator::At(2),
                           fixtures::RunningSimulator::At(3)};
        bus_ = std::make_unique<fixtures::RunningSimulator>(options);
        ASSERT_TRUE(bus_->Ok()) << bus_->Error();
        std::filesystem::create_directory(plant);
    }

    // rt417ctl on the simulated bus, waiting timeoutMs for each answer.
    ProgramRun Ctl(std::vector<std::string> args, const char* timeoutMs) {
        // The link and the wait go in front of the test's own arguments, because they are global
        // options and a subcommand such as "config diff" starts later in the list.
        std::vector<std::string> all = {"--link", "lan:127.0.0.1:" + std::to_string(bus_->Port()),
                                        "--timeout", timeoutMs};
        all.insert(all.end(), args.begin(), args.end());
        // The journal lies beside the folder "plant", not in it, so the writes of these tests add
        // no file to the folder being compared.
        return RunCtl(all, {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")});
    }

    // Declared before plant, whose initializer calls scratch.PathOf: members are initialized in
    // order of declaration.
    testsupport::ScratchDirectory scratch;
    const std::string plant = scratch.PathOf("plant");

private:
    std::unique_ptr<fixtures::RunningSimulator> bus_;
};

TEST_F(CtlFleetDiff, EveryModuleWithAProfileInTheFolderIsCompared) {
    const auto ctl = [this](std::vector<std::string> args) { return Ctl(std::move(args), "1000"); };
    // Set before the saves below, so that 1.profile already holds k1 = 5 and the first comparison
    // finds module 1 equal to it.
    ASSERT_EQ(ctl({"config", "set", "k1=5"}).status, 0); // module 1: its own
    scratch.Write("plant/notes.txt", "not a profile");
    // Module 3 gets no profile on purpose; the count of two modules checked further down depends
    // on it.
    for (const char* address : {"1", "2"}) {
        ASSERT_EQ(ctl({"--address", address, "config", "save", plant + "/" + address + ".profile"})
                      .status,
                  0);
    }
    // The content is a valid profile, copied from module 1, so the name alone can be the reason
    // for passing it over.
    scratch.Write("plant/boiler.profile", scratch.Read("plant/1.profile"));

    ProgramRun run = ctl({"config", "diff", "--all", plant});
    // Neither notes.txt nor boiler.profile counts as a difference or a failure; the second is
    // merely reported on standard error.
    EXPECT_EQ(run.status, 0) << run.err;
    // The newline inside the searched text ties the verdict to its heading: module 1 itself has to
    // be the equal one.
    EXPECT_NE(run.out.find("modul 1, " + plant + "/1.profile:\nModul odpovídá profilu"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("boiler.profile: název není ADRESA.profile"), std::string::npos)
        << run.err;

    // Module 2 changed: found, named, status 3; module 3 has no profile and is not asked.
    ASSERT_EQ(ctl({"--address", "2", "config", "set", "k1=250"}).status, 0);
    run = ctl({"config", "diff", "--all", plant});
    EXPECT_EQ(run.status, 3) << run.err;
    // The text stops before the profile's value, which is whatever k1 the simulated module 2
    // started with.
    EXPECT_NE(run.out.find("modul 2, " + plant + "/2.profile:\nk1: modul 250, profil"),
              std::string::npos)
        << run.out;
    run = ctl({"--json", "config", "diff", "--all", plant});
    EXPECT_EQ(run.status, 3);
    // Parsing throws on anything but one JSON document, so this also checks that standard output
    // carries no other text.
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["equal"], false);
    // Two entries, not three: without --scan, module 3 is left out. An ASSERT, since [] on a const
    // JSON array does not check the index used below.
    ASSERT_EQ(document["modules"].size(), 2u);
    EXPECT_EQ(document["modules"][0]["equal"], true);
    EXPECT_EQ(document["modules"][1]["address"], 2);
    EXPECT_EQ(document["modules"][1]["differences"]["k1"]["module"], 250);

    // A profile for a module that does not answer: a failure, the others still compared.
    scratch.Write("plant/9.profile", scratch.Read("plant/1.profile"));
    // Address 9 is not on the bus, so its whole wait is spent for nothing; no retries and 200 ms
    // keep that short.
    run = ctl({"--retries", "0", "--timeout", "200", "config", "diff", "--all", plant});
    // Module 2 still differs, which alone would give 3; the silent module 9 turns the status into
    // 1, so a failure outranks a difference.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(modul 9 na lan:127.0.0.1:"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("k1: modul 250"), std::string::npos) << run.out;
}

// With --scan the bus is searched too: a module without a profile is a difference, a profile
// whose module does not answer a failure, which outranks it.
TEST_F(CtlFleetDiff, AScanFindsModulesWithoutAProfileAndProfilesWithoutAModule) {
    // A shorter wait than in the test above, because every scan here also asks addresses where
    // nothing answers.
    const auto ctl = [this](std::vector<std::string> args) { return Ctl(std::move(args), "300"); };
    for (const char* address : {"1", "2"}) {
        ASSERT_EQ(ctl({"--address", address, "config", "save", plant + "/" + address + ".profile"})
                      .status,
                  0);
    }
    // The range covers the three modules and one silent address on either side, 0 and 4. Silence
    // there is no failure as long as no profile names the address.
    const std::vector<std::string> scan = {"config", "diff",        "--all", plant,
                                           "--scan", "--addresses", "0-4"};

    ProgramRun run = ctl(scan);
    // Modules 1 and 2 equal their fresh profiles, so the 3 comes from module 3 alone, found by the
    // scan and lacking a file.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("modul 3 (RT417SIM"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("): bez profilu, chybí " + plant + "/3.profile"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("modul 2, " + plant + "/2.profile:\nModul odpovídá profilu"),
              std::string::npos)
        << run.out;

    // --json is a global option and has to stand before "config", hence a new list with scan
    // appended to it.
    std::vector<std::string> json = {"--json"};
    json.insert(json.end(), scan.begin(), scan.end());
    run = ctl(json);
    EXPECT_EQ(run.status, 3);
    const nlohmann::json document = nlohmann::json::parse(run.out);
    ASSERT_EQ(document["modules"].size(), 3u);
    EXPECT_EQ(document["modules"][1]["equal"], true);
    EXPECT_EQ(document["modules"][2]["address"], 3);
    // There is no file to name, so the entry has null there, yet it still counts as not equal.
    EXPECT_TRUE(document["modules"][2]["file"].is_null());
    EXPECT_EQ(document["modules"][2]["equal"], false);

    // The missing profile was the one difference; once it is saved, the same scan must end with 0.
    ASSERT_EQ(ctl({"--address", "3", "config", "save", plant + "/3.profile"}).status, 0);
    run = ctl(scan);
    EXPECT_EQ(run.status, 0) << run.out << run.err;

    // 4 is in the range and silent; 9 is outside it and not asked.
    scratch.Write("plant/4.profile", scratch.Read("plant/1.profile"));
    scratch.Write("plant/9.profile", scratch.Read("plant/1.profile"));
    std::vector<std::string> once = {"--retries", "0"};
    once.insert(once.end(), scan.begin(), scan.end());
    run = ctl(once);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("(modul 4 na lan:127.0.0.1:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("9.profile: adresa mimo --addresses, přeskočen"), std::string::npos)
        << run.err;
    // The message about the skipped file says "9.profile", not "modul 9", so the absence of the
    // latter shows that no request to address 9 was reported as failed.
    EXPECT_EQ(run.err.find("modul 9"), std::string::npos) << run.err;
}

// Each case must end with status 2, which sets a refused command apart from 1 for a failure and 3
// for a difference.
TEST(CtlFleetDiffUsage, UsageAndBadFoldersAreRefusedBeforeAnythingIsSent) {
    testsupport::ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.PathOf("bad"));
    std::filesystem::create_directory(scratch.PathOf("empty"));
    scratch.Write("bad/4.profile", "rt417-profile 1\nk1 = 1\nnothing = 2\n");
    // The folder exists and has a file in it, but no profile. The folder "none" used below is not
    // created at all, which must give a different message.
    scratch.Write("empty/readme", "");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The link is never opened: a closed port would fail with another message.
    for (const Case& c :
         {Case{{"config", "diff", "--all", scratch.PathOf("bad")},
               scratch.PathOf("bad/4.profile") + ":3: "},
          Case{{"config", "diff", "--all", scratch.PathOf("empty")}, "žádný profil ADRESA.profile"},
          Case{{"config", "diff", "--all", scratch.PathOf("none")}, "složku nelze číst"},
          Case{{"config", "diff", "x.profile", "--all", scratch.PathOf("bad")},
               "FILE a --all se vylučují"},
          Case{{"config", "diff"}, "chybí FILE nebo --all DIR"},
          Case{{"config", "diff", "x.profile", "--scan"}, "--scan jen s --all DIR"},
          Case{{"config", "diff", "--all", scratch.PathOf("bad"), "--addresses", "1-4"},
               "--addresses jen s --scan"},
          Case{{"config", "diff", "--all", scratch.PathOf("bad"), "--scan", "--addresses", "5-4"},
               "má začátek za koncem"}}) {
        // A link is given so that its absence cannot be the reason for the refusal.
        std::vector<std::string> args = {"--link", "lan:127.0.0.1:9"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunCtl(args);
        EXPECT_EQ(run.status, 2) << c.error << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

} // namespace
