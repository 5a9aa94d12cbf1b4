// rt417ctl commission against a simulated line: new modules added one at a time and restarted
// when asked, as a person at the cabinet would; the refusals that keep a second module off an
// address; a run killed between the write and the check, finished by the command it named.

#include "config/model/Profile.h"
#include "config/model/Settings.h"
#include "sim/ModuleRegisters.h"
#include "tests/cli/LiveProgram.h"
#include "tests/cli/RunCtl.h"
#include "tests/cli/RunProgram.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <sstream>

namespace {

const std::string kCtl = std::string(RT417_BIN_DIR) + "/rt417ctl";

constexpr const char* kConnect = "Připojte nový modul";
constexpr const char* kRestart = "Restartujte modul";

std::size_t IndexOf(const char* name) {
    return static_cast<std::size_t>(config::model::FindSetting(name) -
                                    config::model::Settings().data());
}

// A plan of profiles at 19200 Bd, each with a K1 of its own so that no two are alike.
void WritePlan(const testsupport::ScratchDirectory& scratch, const std::vector<int>& addresses) {
    for (const int address : addresses) {
        config::model::ProfileValues values = config::model::ProfileValuesOf(data::DefaultImage());
        values[IndexOf("address")] = static_cast<uint32_t>(address);
        values[IndexOf("baud")] = 5; // 19200 Bd
        values[IndexOf("k1")] = static_cast<uint32_t>(10 + address);
        scratch.Write(std::to_string(address) + ".profile", config::model::ProfileText(values));
    }
}

// The bus starts with one module that the plan does not know, as a line often has.
fixtures::RunningSimulator::Options Line() {
    fixtures::RunningSimulator::Options options;
    options.modules = {fixtures::RunningSimulator::At(200)};
    return options;
}

std::vector<std::string> Args(const fixtures::RunningSimulator& bus,
                              std::vector<std::string> args) {
    std::vector<std::string> all = {"--link",    "lan:127.0.0.1:" + std::to_string(bus.Port()),
                                    "--timeout", "150",
                                    "--retries", "1"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The journal's lines; none when it was never made.
std::vector<nlohmann::json> JournalLines(const testsupport::ScratchDirectory& scratch) {
    const std::vector<std::string> names = scratch.Names();
    if (std::find(names.begin(), names.end(), "journal.jsonl") == names.end()) {
        return {};
    }
    std::istringstream text(scratch.Read("journal.jsonl"));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    return lines;
}

// The words of the command a line of text names after marker, up to the line's end.
std::vector<std::string> CommandAfter(const std::string& text, const std::string& marker) {
    const std::size_t at = text.find(marker);
    std::vector<std::string> words;
    if (at == std::string::npos) {
        return words;
    }
    std::istringstream line(
        text.substr(at + marker.size(), text.find('\n', at) - at - marker.size()));
    for (std::string word; line >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST(CtlCommission, FourNewModulesOneAtATimeTakeTheirPlannedAddressesAndProfiles) {
    fixtures::RunningSimulator bus(Line());
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    testsupport::ScratchDirectory plan;
    WritePlan(plan, {3, 4, 5, 9});
    const std::vector<std::string> env = {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")};

    LiveProgram run(kCtl, Args(bus, {"commission", plan.Path(), "--loop"}), env);
    for (std::size_t module = 1; module <= 4; ++module) {
        ASSERT_TRUE(run.WaitForErr(kConnect, module)) << run.Err();
        bus->AddModule();
        ASSERT_TRUE(run.WaitForErr(kRestart, module)) << run.Err();
        EXPECT_EQ(bus->RestartModules(1), 1u);
    }
    ASSERT_EQ(run.Wait(), 0) << run.Err();
    for (const int address : {3, 4, 5, 9}) {
        EXPECT_NE(run.Out().find("modul " + std::to_string(address) +
                                 ": uveden do provozu na adrese " + std::to_string(address) +
                                 " (19200 Bd)"),
                  std::string::npos)
            << run.Out();
    }
    EXPECT_NE(run.Out().find("Souhrn: uvedeno do provozu 4, se svým profilem odpovídá 4 z 4"),
              std::string::npos)
        << run.Out();
    // Each new module is where its plan puts it, at the line's rate.
    for (std::size_t place = 1; place <= 4; ++place) {
        EXPECT_EQ(bus->ActiveAddress(place), std::vector<int>({3, 4, 5, 9})[place - 1]);
        EXPECT_EQ(bus->ActiveBaudIndex(place), 5);
    }
    EXPECT_EQ(bus->ActiveAddress(0), 200); // the module the plan does not know, untouched
    EXPECT_EQ(RunProgram(kCtl, Args(bus, {"config", "diff", "--all", plan.Path()}), env).status, 0);

    // Each module's story in order: the write at the factory address, the restart, the check.
    const ProgramRun history = RunProgram(kCtl, {"history", "--address", "4"}, env);
    ASSERT_EQ(history.status, 0) << history.err;
    const std::size_t write = history.out.find("commission 4.profile, modul 1");
    const std::size_t restart = history.out.find("commission restart, modul 4");
    const std::size_t check = history.out.find("commission check, modul 4");
    EXPECT_NE(write, std::string::npos) << history.out;
    EXPECT_LT(write, restart) << history.out;
    EXPECT_LT(restart, check) << history.out;
    EXPECT_NE(history.out.find("shoduje se s profilem 4.profile"), std::string::npos)
        << history.out;
    EXPECT_EQ(history.out.find("commission 3.profile"), std::string::npos) << history.out;
    const std::vector<nlohmann::json> lines = JournalLines(scratch);
    ASSERT_EQ(lines.size(), 4u * 6u); // three steps a module, each before and after
    EXPECT_EQ(lines[1]["settings"]["address"], nlohmann::json({{"before", 1}, {"after", 3}}));
    EXPECT_EQ(lines[1]["settings"]["baud"], nlohmann::json({{"before", 9600}, {"after", 19200}}));
    EXPECT_EQ(lines[1]["result"], "ok");
}

// Nothing may be written to a module when the line cannot say which one it is or where it goes.
TEST(CtlCommission, RefusesAndWritesNothingWhenTheModuleOrItsPlaceIsInDoubt) {
    struct Case {
        const char* name;
        int fresh;                     // factory-fresh modules added
        bool takenAddress;             // a module answers at 3 already
        std::vector<std::string> args; // after DIR
        bool badJournal;
        const char* reason;
    };
    const Case cases[] = {
        {"two new modules at once", 2, false, {}, false, "více modulů najednou"},
        {"the chosen address taken",
         1,
         true,
         {"--address", "3"},
         false,
         "Na adrese 3 (19200 Bd) už odpovídá modul"},
        {"a journal that cannot be written", 1, false, {}, true, "nelze zapsat"},
        {"no new module", 0, false, {}, false, "neodpovídá žádný modul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::RunningSimulator::Options options = Line();
        if (c.takenAddress) {
            options.modules.push_back(fixtures::RunningSimulator::At(3, 5));
        }
        fixtures::RunningSimulator bus(options);
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        testsupport::ScratchDirectory scratch;
        testsupport::ScratchDirectory plan;
        WritePlan(plan, {3, 4});
        std::vector<std::size_t> fresh;
        for (int i = 0; i < c.fresh; ++i) {
            fresh.push_back(bus->AddModule());
        }
        const std::string journal =
            c.badJournal ? scratch.PathOf("file/journal.jsonl") : scratch.PathOf("journal.jsonl");
        if (c.badJournal) {
            scratch.Write("file", "a file where the journal's folder would be");
        }
        std::vector<std::string> args = {"commission", plan.Path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunProgram(kCtl, Args(bus, args), {"RT417_JOURNAL=" + journal});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        for (const std::size_t place : fresh) {
            EXPECT_EQ(bus->Registers(place), sim::FactoryRegisters());
        }
        EXPECT_TRUE(JournalLines(scratch).empty());
    }
}

TEST(CtlCommission, ARunKilledBetweenTheWriteAndTheCheckIsFinishedByTheCommandItNamed) {
    fixtures::RunningSimulator bus(Line());
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    testsupport::ScratchDirectory plan;
    WritePlan(plan, {3, 4});
    const std::vector<std::string> env = {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")};
    const std::string finishes = "Přerušený běh dokončí: ";

    // Killed while it waits for the restart; the module is then restarted all the same.
    const std::size_t first = bus->AddModule();
    std::vector<std::string> finishing;
    {
        LiveProgram run(kCtl, Args(bus, {"commission", plan.Path()}), env);
        ASSERT_TRUE(run.WaitForErr("--address 3\n")) << run.Err();
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait(), 128 + SIGKILL);
        finishing = CommandAfter(run.Err(), finishes);
    }
    ASSERT_GE(finishing.size(), 2u);
    EXPECT_EQ(finishing[0], "rt417ctl");
    EXPECT_EQ(finishing.back(), "3");
    // The journal's last word on the module says where it is and what finishes it.
    const std::vector<nlohmann::json> lines = JournalLines(scratch);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["operation"], "commission restart");
    EXPECT_EQ(lines.back()["result"], "interrupted");
    const std::string detail = lines.back()["detail"];
    EXPECT_NE(detail.find("modul na adrese 1 (9600 Bd), po restartu na adrese 3 (19200 Bd)"),
              std::string::npos)
        << detail;
    EXPECT_NE(detail.find("dokončí: rt417ctl"), std::string::npos) << detail;

    bus->RestartModules(1);
    finishing.erase(finishing.begin());
    finishing.insert(finishing.begin(), {"--settings", OwnSettingsFile()});
    ProgramRun next = RunProgram(kCtl, finishing, env);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("modul 3: uveden do provozu"), std::string::npos) << next.out;
    EXPECT_EQ(bus->ActiveAddress(first), 3);

    // Killed before the restart: the next run finds the module written and waiting for it.
    const std::size_t second = bus->AddModule();
    {
        LiveProgram run(kCtl, Args(bus, {"commission", plan.Path()}), env);
        ASSERT_TRUE(run.WaitForErr("--address 4\n")) << run.Err();
        run.Signal(SIGKILL);
        run.Wait();
        finishing = CommandAfter(run.Err(), finishes);
    }
    ASSERT_FALSE(finishing.empty());
    finishing.erase(finishing.begin());
    finishing.insert(finishing.begin(), {"--settings", OwnSettingsFile()});
    LiveProgram rerun(kCtl, finishing, env);
    ASSERT_TRUE(rerun.WaitForErr(kRestart)) << rerun.Err();
    EXPECT_NE(rerun.Err().find("už má zapsaný profil 4.profile"), std::string::npos) << rerun.Err();
    bus->RestartModules(1);
    EXPECT_EQ(rerun.Wait(), 0) << rerun.Err();
    EXPECT_EQ(bus->ActiveAddress(second), 4);
    EXPECT_EQ(RunProgram(kCtl, Args(bus, {"config", "diff", "--all", plan.Path()}), env).status, 0);
}

TEST(CtlCommission, StoppedWhileWaitingForTheRestartItSaysWhereTheModuleIs) {
    fixtures::RunningSimulator bus(Line());
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    testsupport::ScratchDirectory plan;
    WritePlan(plan, {3});
    bus->AddModule();
    LiveProgram run(kCtl, Args(bus, {"commission", plan.Path()}),
                    {"RT417_JOURNAL=" + scratch.PathOf("journal.jsonl")});
    ASSERT_TRUE(run.WaitForErr(kRestart)) << run.Err();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 130);
    EXPECT_NE(run.Err().find("rt417ctl: modul je na adrese 1 (9600 Bd), po restartu bude na "
                             "adrese 3 (19200 Bd)\nrt417ctl: dokončí: rt417ctl --link"),
              std::string::npos)
        << run.Err();
}

} // namespace
