// The writes of the configuration core on record: what the journal holds when a write runs
// whole, stops part-way or is refused, and the entries' facts.

#include "config/ops/RecordedWrites.h"
#include "config/model/HeldValues.h"
#include "config/model/SettingJson.h"
#include "journal/Read.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// read the caller gets whatever was filled in, so callers check the entry count before indexing.
journal::Contents ReadAll(const std::string& path) {
    journal::Contents contents;
    std::string error;
    EXPECT_TRUE(journal::Read(path, contents, error)) << error;
    return contents;
}

// A module whose register writes fail from a given step of a group on (code 11, no answer).
class RefusingModule : public config::ops::ModuleWrites {
public:
    // Zero-based index of the first step that fails; without a value the whole group succeeds.
    std::optional<std::size_t> failAtStep;
    uint32_t outputsCode = 0;
    // Counts calls, not registers, and failed calls count too. Zero therefore proves that nothing
    // was attempted.
    int sent = 0;

    config::ops::TransferResult WriteGroup(const config::model::TransferPlan& plan,
                                           const data::ConfigImage&,
                                           const config::ops::TransferCallbacks&) override {
        ++sent;
        config::ops::TransferResult result;
        // The step reported is the number of steps completed. With 4 steps and failAtStep 2, steps
        // 0 and 1 went through, so the result is step 2 with code 11. An index at or past the end
        // of the plan fails nothing and gives code 0.
        result.step = failAtStep ? std::min(*failAtStep, plan.steps.size()) : plan.steps.size();
        result.code = failAtStep && *failAtStep < plan.steps.size() ? 11 : 0;
        return result;
    }
    uint32_t WriteOutputs(uint8_t outputs) override {
        ++sent;
        // The byte is kept even when outputsCode makes the call fail, so lastOutputs tells what
        // was attempted, not what took effect.
        lastOutputs = outputs;
        return outputsCode;
    }
    uint32_t ClearStatus() override {
        ++sent;
        return 0;
    }
    // -1 lies outside the range of a byte and so cannot be mistaken for a written value.
    int lastOutputs = -1;
};

// The name must be in the settings table, since the result is dereferenced unchecked. The
// reference points into that table, which is why the tests can keep its address in a plan.
const config::model::Setting& Named(const char* name) {
    return *config::model::FindSetting(name);
}

std::vector<std::string> ChangeNames(const std::vector<journal::Change>& changes) {
    std::vector<std::string> names;
    for (const journal::Change& change : changes) {
        names.push_back(change.name);
    }
    return names;
}

} // namespace

// k1 takes registers 3-4 (two steps), k2 the next two: a failure at the write of k2's first
// register leaves k1 written and k2 not, and the journal's final entry says exactly that.
TEST(RecordedWrites, AFailedWriteRecordsOnlyWhatReachedTheModuleAndNamesTheRestApart) {
    testsupport::ScratchDirectory scratch;
    const std::vector<const config::model::Setting*> settings = {&Named("k1"), &Named("k2")};
    const config::model::TransferPlan plan = config::model::PlanFor(settings);
    // The failure indexes in the cases below count on this layout: steps 0-1 write k1 and steps
    // 2-3 write k2.
    ASSERT_EQ(plan.steps.size(), 4u);
    const data::ConfigImage before = data::DefaultImage();
    data::ConfigImage image = before;
    Named("k1").set(image, 5);
    Named("k2").set(image, 7);
    // Guards the setup: 5 and 7 must really differ from the defaults, so that both settings are
    // changes worth recording.
    ASSERT_FALSE(Named("k1").Same(Named("k1").get(before), 5));
    ASSERT_FALSE(Named("k2").Same(Named("k2").get(before), 7));

    struct Case {
        std::optional<std::size_t> failAt;
        journal::Outcome outcome;
        std::vector<std::string> written, notWritten;
    };
    // Failing at step 2 leaves k2 untouched, and failing at step 3 leaves it half written. Both
    // must list k2 as not written, since a setting counts only once all its registers are through.
    // Failing at step 0 leaves nothing written.
    for (const Case& c : {Case{std::nullopt, journal::Outcome::Ok, {"k1", "k2"}, {}},
                          Case{2, journal::Outcome::Failed, {"k1"}, {"k2"}},
                          Case{3, journal::Outcome::Failed, {"k1"}, {"k2"}},
                          Case{0, journal::Outcome::Failed, {}, {"k1", "k2"}}}) {
        SCOPED_TRACE(c.failAt ? static_cast<int>(*c.failAt) : -1);
        // Gives each case a journal of its own, so the entry count below is not mixed with earlier
        // cases. The case without a failure uses j9, a number that no failing case has.
        const std::string path = scratch.PathOf("j" + std::to_string(c.failAt.value_or(9)));
        journal::Write write(
            path, config::ops::EntryFor("lan:127.0.0.1:5000", 1, "X", "rt417ctl", "config set"));
        RefusingModule module;
        module.failAtStep = c.failAt;
        // The image holds the wanted values and before the old ones. The last argument turns a
        // transfer result into the detail text of the entry.
        const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
            module, &write, plan, image, &before, {},
            [](const config::ops::TransferResult& r) { return r.Ok() ? "" : "no answer"; });
        EXPECT_EQ(ChangeNames(written.written), c.written);
        EXPECT_EQ(ChangeNames(written.notWritten), c.notWritten);
        const journal::Contents contents = ReadAll(path);
        ASSERT_EQ(contents.entries.size(), 2u);
        // The first entry lists everything planned, whatever happens later; the second one narrows
        // this down to what reached the module.
        EXPECT_EQ(ChangeNames(contents.entries[0].changes), (std::vector<std::string>{"k1", "k2"}));
        const journal::Entry& last = contents.entries[1];
        EXPECT_EQ(last.outcome, c.outcome);
        EXPECT_EQ(ChangeNames(last.changes), c.written);
        EXPECT_EQ(last.notWritten, c.notWritten);
        // With a failure at step 0 the final entry has no changes, and indexing it would run past
        // the end.
        if (!c.written.empty()) {
            EXPECT_EQ(last.changes[0].after, config::model::SettingValueAsJson(Named("k1"), 5));
        }
    }
}

// The one check: a value no write takes is refused before anything is sent or put on record.
TEST(RecordedWrites, AValueAWriteRefusesSendsNothingAndLeavesNoEntry) {
    testsupport::ScratchDirectory scratch;
    data::ConfigImage image = data::DefaultImage();
    // The registers can hold 65535, but a write of k1 takes 1000 at most.
    Named("k1").set(image, 65535);
    const std::string path = scratch.PathOf("journal.jsonl");
    journal::Write write(path, config::ops::EntryFor("com:1", 1, "", "rt417", "config load p"));
    RefusingModule module;
    // k2 keeps a valid default, yet it must not be sent either: one refused setting stops the
    // whole group. No earlier image is given here, so the check has to work without one.
    const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
        module, &write, config::model::PlanFor({&Named("k1"), &Named("k2")}), image, nullptr);
    ASSERT_EQ(written.refused.size(), 1u);
    EXPECT_STREQ(written.refused[0]->name, "k1");
    EXPECT_FALSE(written.Sent());
    EXPECT_EQ(module.sent, 0);
    // This also shows that constructing a journal::Write does not create the file by itself.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A switch of one output takes the others as known; while they are not, it is refused and
// nothing is sent, for a guess would switch them.
TEST(RecordedWrites, OneOutputIsSetOnlyOverAKnownOutputsByte) {
    testsupport::ScratchDirectory scratch;
    const std::string path = scratch.PathOf("journal.jsonl");
    journal::Write write(
        path, config::ops::EntryFor("com:1", 1, "", "rt417-bridge", journal::kOperationOutputs));
    RefusingModule module;
    config::ops::OneWrite written =
        config::ops::SetOutputOnRecord(module, &write, std::nullopt, 3, true);
    EXPECT_FALSE(written.refused.empty());
    EXPECT_EQ(module.sent, 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Switching on output 3 sets bit 3 and keeps the others: 0xA0 | 0x08 = 0xA8. Switching off
    // output 7 afterwards clears bit 7: 0xA8 becomes 0x28.
    written = config::ops::SetOutputOnRecord(module, &write, uint8_t{0xA0}, 3, true);
    EXPECT_TRUE(written.Ok());
    EXPECT_EQ(module.lastOutputs, 0xA8);
    written = config::ops::SetOutputOnRecord(module, &write, uint8_t{0xA8}, 7, false);
    EXPECT_EQ(module.lastOutputs, 0x28);

    // A failed output write records nothing as written.
    module.outputsCode = 11;
    written = config::ops::WriteOutputsOnRecord(module, &write, uint8_t{0x28}, 0x01,
                                                [](uint32_t) { return std::string("no answer"); });
    EXPECT_FALSE(written.Ok());
    const journal::Contents contents = ReadAll(path);
    // Three writes went out with two entries each, and the refused switch added none. Index 5 is
    // thus the result of the failed write, and index 3 that of the second switch.
    ASSERT_EQ(contents.entries.size(), 6u);
    EXPECT_TRUE(contents.entries[5].changes.empty());
    EXPECT_EQ(contents.entries[5].notWritten, (std::vector<std::string>{"outputs"}));
    EXPECT_EQ(contents.entries[5].detail, "no answer");
    // Outputs are never read back: the journal says so of its entries.
    EXPECT_FALSE(journal::ConfirmedByReading(contents.entries[3]));
}

TEST(OnRecord, AnEntryNamesTheRecordsLinkAndIdentification) {
    data::TData record;
    data::SetDefaults(&record);
    record.LinkKind = data::kLinkLan;
    record.IpAddress = "127.0.0.1";
    record.UdpPort = 5001;
    // The length is passed explicitly because a plain literal would end at the first zero byte: 15
    // characters and two zeros make 17. The entry must show those zeros as spaces.
    record.ModuleIdent = std::string("RT417SIM v.1.02\0\0", 17);
    // The module address comes from the argument, 9, while the link text is built from the
    // record's own fields.
    const journal::Entry entry = config::ops::EntryFor(record, 9, "rt417", "outputs");
    EXPECT_EQ(entry.program, "rt417");
    EXPECT_EQ(entry.operation, "outputs");
    EXPECT_EQ(entry.link, "lan:127.0.0.1:5001");
    EXPECT_EQ(entry.address, 9);
    EXPECT_EQ(entry.ident, "RT417SIM v.1.02  ");
}

// What the journal can take decides whether the write is sent and whether the user learns that
// its result is missing.
TEST(OnRecord, TheWriteRunsOnlyAfterItsFirstEntryAndAMissingResultIsReported) {
    testsupport::ScratchDirectory scratch;
    data::TData record;
    data::SetDefaults(&record);
    const std::vector<journal::Change> planned = {{"outputs", nullptr, 5}};
    const auto sent = [&planned] {
        return config::ops::Sent{journal::Outcome::Ok, planned, "", {}};
    };

    // /dev/null is not a directory, so no path below it can be created, whatever rights the test
    // runs with.
    journal::Write refused("/dev/null/rt417/journal.jsonl",
                           config::ops::EntryFor(record, 1, "rt417", "outputs"));
    int runs = 0;
    config::ops::Recorded recorded = config::ops::RunOnRecord(&refused, planned, [&] {
        ++runs;
        return sent();
    });
    // The write must not run when its first entry cannot be stored, otherwise the module could
    // change without a trace.
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(recorded.begun);
    EXPECT_FALSE(recorded.error.empty());

    journal::Write unnamed("", config::ops::EntryFor(record, 1, "rt417", "outputs"));
    recorded = config::ops::RunOnRecord(&unnamed, planned, [&] {
        ++runs;
        return sent();
    });
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(recorded.begun);

    // The file turns into a folder while the write runs: the final entry cannot be appended.
    const std::string path = scratch.PathOf("journal.jsonl");
    journal::Write cut(path, config::ops::EntryFor(record, 1, "rt417", "outputs"));
    recorded = config::ops::RunOnRecord(&cut, planned, [&] {
        ++runs;
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        return sent();
    });
    // The counter is shared with the two refused attempts above, so 1 means that they added
    // nothing and this write ran exactly once.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(recorded.begun);
    // begun without finished is the state the user must hear about: the write took place but its
    // result is not in the journal.
    EXPECT_FALSE(recorded.finished);
    EXPECT_EQ(recorded.path, path);
    EXPECT_FALSE(recorded.error.empty());

    const std::string whole = scratch.PathOf("whole.jsonl");
    journal::Write write(whole, config::ops::EntryFor(record, 1, "rt417", "outputs"));
    // A failed write is still a complete record. begun and finished tell about the journal, while
    // the outcome tells about the module.
    recorded = config::ops::RunOnRecord(&write, planned, [&] {
        return config::ops::Sent{journal::Outcome::Failed, {}, "chyba č. 7", {}};
    });
    EXPECT_TRUE(recorded.begun && recorded.finished);
    const journal::Contents contents = ReadAll(whole);
    ASSERT_EQ(contents.entries.size(), 2u);
    // The entry made beforehand already says Interrupted, so if the program dies during the write,
    // the journal does not claim success. The final entry repeats the id, which ties the two
    // together.
    EXPECT_EQ(contents.entries[0].outcome, journal::Outcome::Interrupted);
    EXPECT_EQ(contents.entries[0].changes.size(), 1u);
    EXPECT_EQ(contents.entries[1].outcome, journal::Outcome::Failed);
    EXPECT_EQ(contents.entries[1].id, contents.entries[0].id);
    EXPECT_TRUE(contents.entries[1].changes.empty());
    EXPECT_EQ(contents.entries[1].detail, "chyba č. 7");
}
