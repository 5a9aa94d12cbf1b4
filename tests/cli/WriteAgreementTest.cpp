// One write, three programs: the configuration core's write as the desktop tool runs it,
// rt417ctl's config set and the bridge's apply, each against the same simulated module that
// refuses the write of one register part-way. Their journal lines agree on the outcome, on the
// settings that reached the module and on those that did not.

#include "bridge/BusWorker.h"
#include "bridge/LinkPort.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "config/model/Profile.h"
#include "config/ops/ConnectRequest.h"
#include "config/ops/RecordedWrites.h"
#include "journal/Read.h"
#include "links/ConnectAndIdentify.h"
#include "links/Session.h"
#include "tests/cli/RunCtl.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/RefusingModuleProxy.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The name must be one of the settings table, as the pointer found is dereferenced unchecked. The
// reference is to the table's own element, which IndexOf relies on.
const config::model::Setting& Named(const char* name) {
    return *config::model::FindSetting(name);
}

// The setting's position in the table, from the distance between its address and the first
// element's. ProfileValues are indexed by the same position.
std::size_t IndexOf(const char* name) {
    return static_cast<std::size_t>(&Named(name) - config::model::Settings().data());
}

// The final entry of the journal's one write.
journal::Entry FinalEntry(const std::string& path) {
    journal::Contents contents;
    std::string error;
    // These are EXPECTs because the function returns a value and a fatal assertion cannot be used
    // here. The run goes on after a failure, so an empty journal must be caught before back()
    // below.
    EXPECT_TRUE(journal::Read(path, contents, error)) << error;
    EXPECT_EQ(contents.entries.size(), 2u) << path;
    return contents.entries.empty() ? journal::Entry{} : contents.entries.back();
}

// The part of a journal entry that the three programs must agree on; link text, origin and the
// values themselves are left out of the comparison.
struct Facts {
    journal::Outcome outcome = journal::Outcome::Interrupted;
    std::vector<std::string> written, notWritten;
};

// Takes just the names of the changes, in the order the journal gives them.
Facts FactsOf(const journal::Entry& entry) {
    Facts facts{entry.outcome, {}, entry.notWritten};
    for (const journal::Change& change : entry.changes) {
        facts.written.push_back(change.name);
    }
    return facts;
}

// Keeps what the bridge publishes, so the test can wait for a message. The mutex guards the list
// because Publish and WaitFor may run on different threads.
class Messages : public bridge::Publisher {
public:
    void Publish(const std::string& topic, const std::string& payload, bool) override {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.emplace_back(topic, payload);
        arrived_.notify_all();
    }
    // Looks through the whole list at each wake-up, so a message that came before the call counts
    // too. True once a payload on the topic contains part; false after 20 seconds without one.
    bool WaitFor(const std::string& topic, const std::string& part) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, 20s, [&] {
            for (const auto& [t, p] : messages_) {
                if (t == topic && p.find(part) != std::string::npos) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<std::string, std::string>> messages_;
};

} // namespace

// Each program is a function that makes its write and returns the path of its journal; one loop
// then puts the same checks to all three.
TEST(WriteAgreement, TheToolRt417ctlAndTheBridgeRecordARefusedRegisterAlike) {
    fixtures::RunningSimulator simulator;
    ASSERT_TRUE(simulator.Ok()) << simulator.Error();
    // k1, k2 and dout_initial, in that order for all three: k2's first register is refused,
    // so k1 reaches the module and k2 and dout_initial do not.
    testsupport::RefusingModuleProxy module(simulator.Port(), Named("k2").firstRegister);
    ASSERT_TRUE(module.Ok());
    const std::string link = "lan:127.0.0.1:" + std::to_string(module.Port());
    // The registers as the simulator started. Each program leaves k1 changed, so restore puts them
    // back before the next run; without it a later program would start from k1 already at 5.
    const auto factory = simulator->Registers();
    const auto restore = [&] {
        for (std::size_t reg = 0; reg < factory.size(); ++reg) {
            simulator->SetRegister(static_cast<uint8_t>(reg), factory[reg]);
        }
    };
    testsupport::ScratchDirectory scratch;
    // The names not written are in sorted order here, dout_initial before k2, although the write
    // takes k2 first. The loop sorts what it finds to match.
    const Facts expected{journal::Outcome::Failed, {"k1"}, {"dout_initial", "k2"}};
    const std::vector<const config::model::Setting*> settings = {&Named("k1"), &Named("k2"),
                                                                 &Named("dout_initial")};

    // These functions return a string, so they check with EXPECT; an ASSERT would need a void
    // return.
    const std::function<std::string()> programs[] = {
        // The desktop tool's write: the core operation over a link.
        [&] {
            const std::string path = scratch.PathOf("tool.jsonl");
            links::Session session;
            session.Binding().SetLibraryDirectory(RT417_BIN_DIR);
            const links::ConnectResult opened = links::ConnectLink(
                session, config::ops::ConnectRequestFor(*config::model::ParseLinkChoice(link), 1000,
                                                        config::model::BaudIndexFromRate(9600)));
            EXPECT_TRUE(opened.result.Ok()) << opened.result.text;
            links::LinkTarget target = session.Target();
            // The connect request carries no module address, so it is set here before the first
            // read.
            target.address = 1;
            // The image to write starts as a copy of what the module holds, so the two differ in
            // no more than the three settings changed below.
            data::ConfigImage before = data::DefaultImage();
            EXPECT_TRUE(config::ops::ReadConfiguration(target, before).Ok());
            data::ConfigImage image = before;
            Named("k1").set(image, 5);
            Named("k2").set(image, 7);
            Named("dout_initial").set(image, 0x0F);
            journal::Write write(path, config::ops::EntryFor(link, 1, "", "rt417", "config load"));
            config::ops::LinkWrites writes(target);
            const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
                writes, &write, config::model::PlanFor(settings), image, &before);
            EXPECT_FALSE(written.Ok());
            return path;
        },
        // rt417ctl.
        [&] {
            const std::string path = scratch.PathOf("ctl.jsonl");
            const ProgramRun run = RunCtl({"--link", link, "--timeout", "1000", "--journal", path,
                                           "config", "set", "k1=5", "k2=7", "dout_initial=0x0F"});
            EXPECT_EQ(run.status, 1) << run.err;
            // The message names the settings in the order of the write: k2, which was refused,
            // then dout_initial, which was not reached.
            EXPECT_NE(run.err.find("nezapsána nastavení: k2, dout_initial"), std::string::npos)
                << run.err;
            return path;
        },
        // The bridge's apply of a profile that differs in exactly these settings.
        [&] {
            const std::string path = scratch.PathOf("bridge.jsonl");
            bridge::BusConfig bus;
            bus.name = "line1";
            bus.link = *config::model::ParseLinkChoice(link);
            bus.linkText = link;
            bus.udpTimeoutMs = 1000;
            bus.journal = path;
            bridge::ModuleConfig boiler;
            boiler.address = 1;
            boiler.name = "boiler";
            boiler.writes = true;
            boiler.poll = bridge::PollConfig{std::nullopt, std::nullopt, 1000ms};
            boiler.profile = "/etc/rt417/boiler.profile";
            // The wanted values start from the default image and change at three table positions,
            // so the profile asks for the same 5, 7 and 0x0F as the other two programs.
            boiler.desired = config::model::ProfileValuesOf(data::DefaultImage());
            (*boiler.desired)[IndexOf("k1")] = 5;
            (*boiler.desired)[IndexOf("k2")] = 7;
            (*boiler.desired)[IndexOf("dout_initial")] = 0x0F;
            bus.modules = {boiler};
            // Declared before the worker, which publishes to it, so that it is destroyed after the
            // worker.
            Messages messages;
            ::setenv("LD_LIBRARY_PATH", RT417_BIN_DIR, 1);
            bridge::BusWorker worker(bus, bridge::Topics("site"), bridge::MakeLinkPort(bus),
                                     messages, [](bridge::LogLevel, const std::string&) {});
            worker.Start();
            // The drift message shows that the worker has compared the module with the profile and
            // found a difference; the apply is submitted after that.
            EXPECT_TRUE(messages.WaitFor("rt417/site/boiler/drift", "\"in_sync\":false"));
            worker.Submit("boiler", {"boiler", bridge::CommandKind::ApplyConfig, 0}, "");
            EXPECT_TRUE(messages.WaitFor("rt417/site/boiler/config/apply/result",
                                         "\"not_written\":[\"k2\",\"dout_initial\"]"));
            // The worker is stopped before the path goes back, so the journal is read with no
            // bridge still at work on it.
            worker.Stop();
            return path;
        },
    };
    // In the order of programs; the loop below counts to 3 for both arrays.
    const char* const names[] = {"tool", "rt417ctl", "bridge"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        restore();
        // The proxy's count runs on over the three programs, so each is measured from its own
        // start. A larger count afterwards proves that this program's write did meet the refused
        // register.
        const int refusals = module.Refusals();
        const Facts facts = FactsOf(FinalEntry(programs[i]()));
        EXPECT_GT(module.Refusals(), refusals);
        EXPECT_EQ(facts.outcome, expected.outcome);
        EXPECT_EQ(facts.written, expected.written);
        // The journal keeps settings as an object, in the order of their names; not_written
        // keeps the write's order.
        std::vector<std::string> notWritten = facts.notWritten;
        std::sort(notWritten.begin(), notWritten.end());
        EXPECT_EQ(notWritten, expected.notWritten);
        // The journal is checked against the module itself. 5 fits in one byte, so k1's first
        // register holds it whole, while k2's first register still has its starting value.
        EXPECT_EQ(simulator->Register(Named("k1").firstRegister), 5);
        EXPECT_EQ(simulator->Register(Named("k2").firstRegister),
                  factory[Named("k2").firstRegister]);
    }
}

// The command printed to finish a load that failed part-way writes to the same journal.
TEST(WriteAgreement, TheFinishingCommandOfALoadKeepsItsJournal) {
    fixtures::RunningSimulator simulator;
    ASSERT_TRUE(simulator.Ok()) << simulator.Error();
    testsupport::RefusingModuleProxy module(simulator.Port(), Named("k2").firstRegister);
    ASSERT_TRUE(module.Ok());
    const std::string link = "lan:127.0.0.1:" + std::to_string(module.Port());
    testsupport::ScratchDirectory scratch;
    // A profile holds a value for every setting: the defaults here, with k1 and k2 changed. The
    // refused register is k2's first, so the load fails there.
    config::model::ProfileValues values = config::model::ProfileValuesOf(data::DefaultImage());
    values[IndexOf("k1")] = 5;
    values[IndexOf("k2")] = 7;
    scratch.Write("p.profile", config::model::ProfileText(values));
    // The space in the file name is deliberate: the printed command must put the path in quotes,
    // as the check below expects, to stay one argument in a shell.
    const std::string journal = scratch.PathOf("line a.jsonl");
    const ProgramRun run = RunCtl({"--link", link, "--timeout", "1000", "--journal", journal,
                                   "config", "load", scratch.PathOf("p.profile")});
    EXPECT_EQ(run.status, 1) << run.err;
    // The address is spelled out as 1 in the printed command although this run gave none.
    EXPECT_NE(run.err.find("rt417ctl: dokončí: rt417ctl --link " + link + " --journal '" + journal +
                           "' --address 1"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FinalEntry(journal).outcome, journal::Outcome::Failed);
}
