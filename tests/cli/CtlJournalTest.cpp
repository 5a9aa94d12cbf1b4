// rt417ctl's journal of writes: every write recorded with its values before and after, a journal
// that cannot be written stops the write, and a process killed amid a load leaves a journal that
// says what was in hand.

#include "tests/cli/RunCtl.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

// Used for the execv of the killed load; the other runs go through RunCtl, which finds the program
// itself.
const std::string kCtl = CtlProgram();

// Puts the link to this simulator in front of the arguments, for commands that talk to a module.
// "history" reads just the journal and is run without it.
std::vector<std::string> Args(const fixtures::RunningSimulator& bus,
                              std::vector<std::string> args) {
    std::vector<std::string> all = {"--link", "lan:127.0.0.1:" + std::to_string(bus.Port()),
                                    "--timeout", "1000"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The journal's lines as JSON documents; a line that does not parse fails the test.
std::vector<nlohmann::json> Lines(const testsupport::ScratchDirectory& scratch) {
    std::istringstream text(scratch.Read("journal.jsonl"));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(text, line);) {
        // With exceptions off, a bad line becomes a discarded value instead of a throw, so the
        // check below can print the line, for instance one cut short.
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
        EXPECT_FALSE(lines.back().is_discarded()) << line;
    }
    return lines;
}

TEST(CtlJournal, EveryWriteIsRecordedWithItsValuesAndHistoryFiltersThem) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    const std::vector<std::string> env = {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")};
    const auto ctl = [&](std::vector<std::string> args) {
        return RunCtl(Args(bus, std::move(args)), env);
    };
    // Two settings in one command make one journal entry that holds both, not two entries.
    ASSERT_EQ(ctl({"config", "set", "k2=4", "frequency_range=1kHz"}).status, 0);
    bus->SetRegister(2, 0x11); // not journalled: the module changed behind rt417ctl's back
    // The value before must come from the module at the time of the write: 0x11 as set behind the
    // program's back, not the 4 that the journal last recorded for k2.
    ASSERT_EQ(ctl({"register", "write", "2", "0x07"}).status, 0);
    ASSERT_EQ(ctl({"outputs", "0x81"}).status, 0);
    ASSERT_EQ(ctl({"status", "--clear"}).status, 0);
    // A read writes nothing.
    ASSERT_EQ(ctl({"config", "show"}).status, 0);

    // An entry before each write and one after it.
    const std::vector<nlohmann::json> lines = Lines(scratch);
    // Four writing commands with two lines each make 8; "config show" adds none. The ASSERT guards
    // the fixed indexes below.
    ASSERT_EQ(lines.size(), 8u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Even lines are written ahead of the write and say "interrupted", which stays the last
        // word if the program dies before it adds the odd line.
        EXPECT_EQ(lines[i]["result"], i % 2 == 0 ? "interrupted" : "ok") << lines[i];
        // i - i % 2 is the first line of the pair: for i = 5 it is 4, for i = 4 it is 4 itself.
        // Both lines of a pair share one id.
        EXPECT_EQ(lines[i]["id"], lines[i - i % 2]["id"]);
        EXPECT_EQ(lines[i]["program"], "rt417ctl");
        EXPECT_EQ(lines[i]["address"], 1);
        EXPECT_EQ(lines[i]["link"], "lan:127.0.0.1:" + std::to_string(bus.Port()));
    }
    EXPECT_EQ(lines[1]["operation"], "config set");
    EXPECT_EQ(lines[1]["settings"]["frequency_range"],
              nlohmann::json({{"before", "100kHz"}, {"after", "1kHz"}}));
    EXPECT_EQ(lines[1]["settings"]["k2"]["after"], 4);
    // Values are stored as numbers whatever notation the command used: "0x07" is recorded as 7.
    EXPECT_EQ(lines[3]["settings"]["register 2"], nlohmann::json({{"before", 0x11}, {"after", 7}}));
    // For the outputs no earlier value is recorded, so "before" is null; clearing the status below
    // gives null as well.
    EXPECT_EQ(lines[5]["settings"]["outputs"],
              nlohmann::json({{"before", nullptr}, {"after", 0x81}}));
    EXPECT_EQ(lines[7]["operation"], "status clear");
    EXPECT_EQ(lines[7]["settings"]["status"], nlohmann::json({{"before", nullptr}, {"after", 0}}));

    ProgramRun run = RunCtl({"history", "--json"}, env);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json history = nlohmann::json::parse(run.out)["entries"];
    // The eight lines become four entries: the two lines with one id are merged, and the closing
    // line is the one that counts.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0], lines[1]);

    run = RunCtl({"history"}, env);
    EXPECT_NE(run.out.find(" rt417ctl config set, modul 1 ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("zapsáno, ověřeno čtením\n  frequency_range: 100kHz -> 1kHz\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  register 2: 17 -> 7\n"), std::string::npos) << run.out;
    // A null "before" is shown as "?", and 0x81 appears in decimal as 129.
    EXPECT_NE(run.out.find("  outputs: ? -> 129\n"), std::string::npos) << run.out;

    struct Case {
        std::vector<std::string> args;
        std::size_t entries;
    };
    // All four entries belong to module 1 and to the present, so each filter keeps either
    // everything or nothing. The two dates also cover both forms, a day alone and a day with a
    // time.
    for (const Case& c :
         {Case{{"--address", "2"}, 0}, Case{{"--address", "1"}, 4},
          Case{{"--since", "2000-01-01"}, 4}, Case{{"--since", "2999-01-01T00:00Z"}, 0}}) {
        std::vector<std::string> args = {"history", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run = RunCtl(args, env);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["entries"].size(), c.entries) << c.args[1];
    }
    run = RunCtl({"history", "--since", "včera"}, env);
    // A word that is no date is a usage error, not a filter that matches nothing.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--since: hodnota \"včera\""), std::string::npos) << run.err;
}

// /dev/full can be opened but fails every write with "no space left", so the error comes from
// writing the entry, not from opening the file.
TEST(CtlJournal, AJournalThatCannotBeWrittenStopsTheWriteBeforeItStarts) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    // Remembered for the end: "config set k2" and "register write 2" both aim at this register,
    // and neither may change it.
    const uint8_t k2 = bus->Register(2);
    for (const std::vector<std::string>& write : {std::vector<std::string>{"config", "set", "k2=9"},
                                                  {"register", "write", "2", "7"},
                                                  {"outputs", "1"},
                                                  {"status", "--clear"}}) {
        std::vector<std::string> args = {"--journal", "/dev/full"};
        args.insert(args.end(), write.begin(), write.end());
        const ProgramRun run = RunCtl(Args(bus, args));
        EXPECT_EQ(run.status, 1) << write[0];
        EXPECT_NE(run.err.find("rt417ctl: deník /dev/full nelze zapsat: write: "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("do modulu nic nezapsáno"), std::string::npos) << run.err;
    }
    EXPECT_EQ(bus->Register(2), k2);
    // Covers the "outputs 1" case, which register 2 would not show.
    EXPECT_EQ(bus->WrittenOutputs(), 0);
}

TEST(CtlJournal, ALoadKilledAmidItsWriteLeavesAJournalSayingWhatWasInHand) {
    fixtures::RunningSimulator::Options options;
    // Every answer 40 ms late: a whole load takes seconds, so the kill comes amid it.
    options.faults.late.everyNth = 1;
    options.faults.lateMilliseconds = 40;
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    const std::vector<std::string> env = {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")};
    // The profile starts as the module's own settings, so the two replacements below are the only
    // differences the load brings.
    std::string profile = RunCtl(Args(bus, {"config", "show"}), env).out;
    // 19 is the length of the searched text, as 24 is below. If the text is not found, replace
    // gets npos and throws, so a changed default ends the test instead of loading an unaltered
    // profile.
    profile.replace(profile.find("dout_initial = 0x00"), 19, "dout_initial = 0x0F");
    profile.replace(profile.find("frequency_range = 100kHz"), 24, "frequency_range = 1kHz");
    scratch.Write("p.profile", profile);

    // RunCtl returns only when the program has ended, so this run is started by hand, with the
    // settings file that RunCtl would have added.
    std::vector<std::string> all = {kCtl, "--settings", OwnSettingsFile()};
    for (const std::string& arg : Args(bus, {"config", "load", scratch.PathOf("p.profile")})) {
        all.push_back(arg);
    }
    std::vector<char*> argv;
    for (std::string& arg : all) {
        // These pointers lead into the strings of all, which must not grow or change from here
        // until execv.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const uint8_t rangeBefore = bus->Register(0); // frequency_range, the first register written
    // Everything the child needs is built before the fork, so little is left to do between fork
    // and execv.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("RT417_JOURNAL", scratch.PathOf("journal.jsonl").c_str(), 1);
        execv(kCtl.c_str(), argv.data());
        // Reached only if execv failed. _exit keeps the child from running the test program's exit
        // handlers. The register then stays unchanged until the limit, and WIFSIGNALED below fails
        // because the child ended by itself.
        _exit(127);
    }
    // Killed once the first register is written and read back, long before the last.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The simulator runs in this process, so its register can be watched directly, without a
    // request that would disturb the load.
    while (bus->Register(0) == rangeBefore && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught, so the program has no chance to add a closing line to the journal.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(bus->Register(32), 0); // dout_initial comes late in the order: not reached

    const std::vector<nlohmann::json> lines = Lines(scratch);
    ASSERT_FALSE(lines.empty());
    const nlohmann::json& last = lines.back();
    EXPECT_EQ(last["result"], "interrupted");
    EXPECT_EQ(last["operation"], "config load " + scratch.PathOf("p.profile"));
    // The entry lists what the load was about to write, before it wrote it: 0x0F is there as 15
    // although register 32 still holds 0.
    EXPECT_EQ(last["settings"]["dout_initial"], nlohmann::json({{"before", 0}, {"after", 15}}));
    EXPECT_EQ(last["settings"]["frequency_range"]["after"], "1kHz");
    const ProgramRun run = RunCtl({"history"}, env);
    EXPECT_NE(run.out.find("přerušeno, výsledek neznámý\n"), std::string::npos) << run.out;
}

} // namespace
