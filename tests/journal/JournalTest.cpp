/*
 * Checks the journal of module writes from the file up: entries are appended as JSON lines, read
 * back, reduced to one per write and filtered by address and time. The file tests work in a
 * scratch directory, and damaged lines must be reported without costing the entries around them.
 * The filter depends on the time parser, which has its own tests for offsets, calendar limits and
 * malformed text. The last test works out where the journal lies from a made-up environment, so
 * the variables of the process running the tests play no part.
 */
#include "journal/Append.h"
#include "journal/Place.h"
#include "journal/Read.h"
#include "journal/Time.h"
#include "platform/IsoTime.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

namespace {

// Everything but the arguments is fixed, so two calls with the same arguments give equal entries.
// The default time is taken anew at each call, so a comparison has to pass the time of the entry
// it compares with.
journal::Entry MakeEntry(int address, const std::string& id, journal::Outcome outcome,
                         const std::string& time = journal::NowIsoTime()) {
    journal::Entry entry;
    entry.time = time;
    entry.id = id;
    entry.program = "rt417ctl";
    entry.operation = "config set";
    entry.link = "lan:127.0.0.1:5000";
    entry.address = address;
    entry.ident = "RT-417 č. 7";
    // Numbers, strings and a null together, so that each kind of value has to survive the way
    // through JSON.
    entry.changes = {
        {"k1", 1, 250}, {"frequency_range", "100kHz", "1kHz"}, {"outputs", nullptr, 3}};
    entry.outcome = outcome;
    entry.detail = outcome == journal::Outcome::Failed ? "Chyba zápisu dat." : "";
    return entry;
}

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value; after a
// failed read the test goes on with whatever contents holds. Skipped lines do not make the read
// fail, so callers check them themselves.
journal::Contents ReadAll(const std::string& path) {
    journal::Contents contents;
    std::string error;
    EXPECT_TRUE(journal::Read(path, contents, error)) << error;
    return contents;
}

TEST(Journal, EntriesComeBackAsWrittenOneLineEach) {
    testsupport::ScratchDirectory scratch;
    // The folders are made on the first write.
    const std::string path = scratch.PathOf("state/rt417/journal.jsonl");
    std::string error;
    for (const journal::Outcome outcome :
         {journal::Outcome::Interrupted, journal::Outcome::Ok, journal::Outcome::Failed}) {
        ASSERT_TRUE(journal::Append(path, MakeEntry(7, "a", outcome), error)) << error;
    }
    const journal::Contents contents = ReadAll(path);
    EXPECT_TRUE(contents.skipped.empty());
    ASSERT_EQ(contents.entries.size(), 3u);
    const journal::Entry& failed = contents.entries[2];
    // The time was taken when the entry was written, so it is borrowed from the entry read back;
    // its form is checked separately below.
    const journal::Entry expected = MakeEntry(7, "a", journal::Outcome::Failed, failed.time);
    EXPECT_EQ(journal::ToJson(failed), journal::ToJson(expected));
    EXPECT_EQ(contents.entries[1].outcome, journal::Outcome::Ok);
    EXPECT_TRUE(std::regex_match(
        failed.time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
        << failed.time;
    const std::string text = scratch.Read("state/rt417/journal.jsonl");
    // Three line ends for three entries: none is spread over several lines, and the last one is
    // closed too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST(Journal, ATornOrDamagedLineIsSkippedAndTheNextEntryStandsOnItsOwnLine) {
    testsupport::ScratchDirectory scratch;
    const std::string path = scratch.PathOf("journal.jsonl");
    std::string error;
    ASSERT_TRUE(journal::Append(path, MakeEntry(1, "a", journal::Outcome::Ok), error));
    const std::string good = scratch.Read("journal.jsonl");
    // A line of another shape, and a last line cut short by a crash.
    scratch.Write("journal.jsonl", good +
                                       "{\"time\":\"x\",\"program\":\"p\",\"result\":\"maybe\"}\n" +
                                       good.substr(0, good.size() / 2));
    journal::Contents contents = ReadAll(path);
    ASSERT_EQ(contents.entries.size(), 1u);
    ASSERT_EQ(contents.skipped.size(), 2u);
    EXPECT_EQ(contents.skipped[0].line, 2u);
    EXPECT_NE(contents.skipped[0].reason.find("maybe"), std::string::npos);
    EXPECT_EQ(contents.skipped[1].line, 3u);

    // The file now ends in the middle of a line. Append has to end that line first, or the new
    // entry would be glued to the torn half and lost with it; the skipped count staying at 2 shows
    // that it does.
    ASSERT_TRUE(journal::Append(path, MakeEntry(2, "b", journal::Outcome::Ok), error));
    contents = ReadAll(path);
    ASSERT_EQ(contents.entries.size(), 2u);
    EXPECT_EQ(contents.entries[1].address, 2);
    EXPECT_EQ(contents.skipped.size(), 2u);
}

// The large numbers catch a narrowing before the range check: 4294967297 is 2^32 + 1 and would
// become 1 in 32 bits, and 18446744073709551615 would become -1 as a signed 64-bit number. The
// last case is a string, which is not converted.
TEST(Journal, AnAddressThatIsNoModulesIsSkipped) {
    for (const char* address :
         {"-1", "256", "4294967297", "18446744073709551615", "1.5", "\"1\""}) {
        const nlohmann::json document = nlohmann::json::parse(
            std::string("{\"time\":\"2026-12-15T10:00:00.000+00:00\",\"program\":\"rt417ctl\","
                        "\"result\":\"ok\",\"address\":") +
            address + "}");
        std::string reason;
        EXPECT_FALSE(journal::FromJson(document, reason)) << address;
        EXPECT_EQ(reason, "no module address") << address;
    }
}

TEST(Journal, AJournalThatCannotBeWrittenIsReported) {
    testsupport::ScratchDirectory scratch;
    scratch.Write("file", "");
    struct Case {
        std::string path;
        const char* reason;
    };
    // The cases fail at different steps: opening below a plain file, making a folder below it,
    // writing to a device that is always full, and having no path at all.
    for (const Case& c : {Case{scratch.PathOf("file/journal.jsonl"), "Not a directory"},
                          Case{scratch.PathOf("file/deeper/journal.jsonl"), "mkdir"},
                          Case{"/dev/full", "write"}, Case{"", "no journal"}}) {
        std::string error;
        EXPECT_FALSE(journal::Append(c.path, MakeEntry(1, "a", journal::Outcome::Ok), error))
            << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    journal::Contents contents;
    std::string error;
    EXPECT_FALSE(journal::Read(scratch.Path(), contents, error));              // a folder
    // A journal not yet made reads as an empty one, unlike a folder, which is an error.
    EXPECT_TRUE(journal::Read(scratch.PathOf("none.jsonl"), contents, error)); // not yet made
    EXPECT_TRUE(contents.entries.empty());
}

TEST(Journal, EachWriteIsShownOnceAndFiltersTakeAddressAndTime) {
    // b was cut off: its "interrupted" entry stands; a and c have their final entries.
    const std::vector<journal::Entry> entries = {
        MakeEntry(1, "a", journal::Outcome::Interrupted, "2026-12-15T10:00:00+01:00"),
        MakeEntry(1, "a", journal::Outcome::Ok, "2026-12-15T10:00:02+01:00"),
        MakeEntry(2, "b", journal::Outcome::Interrupted, "2026-12-15T11:00:00+01:00"),
        MakeEntry(1, "c", journal::Outcome::Interrupted, "2026-12-15T11:30:00Z"),
        MakeEntry(1, "c", journal::Outcome::Failed, "2026-12-15T11:30:01Z"),
    };
    // Entries with the same id belong to one write, and the final one takes the place of the
    // "interrupted" one. The five entries become a, b and c, in that order.
    const std::vector<journal::Entry> settled = journal::Settled(entries);
    ASSERT_EQ(settled.size(), 3u);
    EXPECT_EQ(settled[0].outcome, journal::Outcome::Ok);
    EXPECT_EQ(settled[1].outcome, journal::Outcome::Interrupted);
    EXPECT_EQ(settled[2].outcome, journal::Outcome::Failed);

    struct Case {
        std::optional<int> address;
        const char* since;
        std::vector<std::string> ids;
    };
    // Times are compared as instants, not as text: a ended at 10:00:02+01:00, which is 09:00:02Z
    // and so before 09:30Z. The limit itself is included, as the case with a's own time shows.
    for (const Case& c : {Case{1, nullptr, {"a", "c"}}, Case{2, nullptr, {"b"}},
                          Case{std::nullopt, "2026-12-15T10:00:02+01:00", {"a", "b", "c"}},
                          Case{std::nullopt, "2026-12-15T09:30Z", {"b", "c"}},
                          Case{1, "2026-12-15 12:30+01:00", {"c"}}, Case{3, nullptr, {}}}) {
        journal::Filter filter;
        filter.address = c.address;
        if (c.since != nullptr) {
            filter.since = journal::ParseIsoTime(c.since);
            // An unset time means no limit, so a text that failed to parse would quietly let
            // everything through.
            ASSERT_TRUE(filter.since) << c.since;
        }
        std::vector<std::string> ids;
        for (const journal::Entry& entry : journal::Select(settled, filter)) {
            ids.push_back(entry.id);
        }
        EXPECT_EQ(ids, c.ids) << (c.since != nullptr ? c.since : "");
    }
}

TEST(JournalTime, IsoTimesWithAndWithoutOffset) {
    const std::time_t t = 1797000000;
    // The 789 milliseconds are dropped in parsing, as the result counts whole seconds.
    EXPECT_EQ(journal::ParseIsoTime(platform::IsoTime(int64_t{t} * 1000 + 789)), t);
    const std::time_t now = std::time(nullptr);
    const std::optional<std::time_t> written = journal::ParseIsoTime(journal::NowIsoTime());
    ASSERT_TRUE(written);
    // The clock may pass into the next second between the two readings.
    EXPECT_LE(*written - now, 1);
    EXPECT_EQ(journal::ParseIsoTime("2026-12-15T10:00:00.125Z"), 1797328800);
    EXPECT_EQ(journal::ParseIsoTime("2026-12-15T10:00:00Z"), 1797328800);
    EXPECT_EQ(journal::ParseIsoTime("2026-12-15T11:00:00+01:00"), 1797328800);
    EXPECT_EQ(journal::ParseIsoTime("2026-12-15T05:30-0430"), 1797328800);
    // Besides bad syntax, these hold days that their month lacks, such as 2025-02-29, and years,
    // months and days with the wrong number of digits. The whole text must be used up: one
    // trailing space is enough to refuse it.
    for (const char* bad :
         {"", "yesterday", "2026-13-01", "2026-12-15T25:00", "2026-12-15T10:00+1",
          "2026-12-15T10:00:00.Z", "2026-12-15T10:00:00+01:00 ", "2026-12-15T10:00+24:00",
          "2026-02-31", "2025-02-29", "2026-04-31T10:00Z", "26-12-01", "02026-12-01", "2026-1-01",
          "2026-00-10", "2026-12-00"}) {
        EXPECT_FALSE(journal::ParseIsoTime(bad)) << bad;
    }
    for (const char* good : {"2024-02-29", "2000-02-29T00:00Z", "2026-12-31"}) {
        // Two of these have no offset, so only their acceptance is checked, not their seconds.
        EXPECT_TRUE(journal::ParseIsoTime(good)) << good;
    }
}

TEST(JournalTime, UtcTimesCountFromTheEpochAcrossLeapYearsAndCenturies) {
    // The seconds of a time with an offset are the calendar's own, whatever the C library has.
    struct Case {
        const char* text;
        std::time_t seconds;
    };
    // The second case must come back as a real -1 and not be taken for a failure. 2000 has a 29
    // February and 2100 has none, so 2100-03-01 lies 59 days after that year's start.
    const Case cases[] = {
        {"1970-01-01T00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2000-02-29T12:00Z", 951825600},
        {"2000-03-01T00:00Z", 951868800},
        {"2100-03-01T00:00Z", 4107542400},
        {"2024-12-31T23:59:59+00:00", 1735689599},
        {"2024-12-31T23:59:60Z", 1735689600}, // a leap second is the next minute's first
        {"2026-12-15T1:5Z", 1797296700},      // one-digit hours and minutes, as before
        {"1900-01-01T00:00Z", -2208988800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::ParseIsoTime(c.text), c.seconds) << c.text;
    }
    // Out of range, or a third digit: no time, as strptime has it.
    for (const char* bad : {"2026-03-14T24:00Z", "2026-03-14T12:60Z", "2026-03-14T12:00:62Z",
                            "2026-03-14T12Z", "2026-03-14T:30Z", "2026-03-14T123:00Z"}) {
        EXPECT_FALSE(journal::ParseIsoTime(bad)) << bad;
    }
}

TEST(JournalPlace, TheUsersJournalAndTheServicesStateDirectory) {
    using Env = std::map<std::string, std::string>;
    const auto place = [](const Env& env, bool service) {
        // Stands in for the process environment and tells a variable that is not set from one set
        // to an empty string.
        const journal::Environment lookup = [&env](const char* name) -> std::optional<std::string> {
            const auto found = env.find(name);
            return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        return service ? journal::ServiceJournalPath(lookup) : journal::UserJournalPath(lookup);
    };
    // RT417_JOURNAL names the file itself, while XDG_STATE_HOME and HOME name folders to build on.
    // An empty or relative value is passed over for the next choice.
    EXPECT_EQ(place({{"RT417_JOURNAL", "/j"}, {"XDG_STATE_HOME", "/s"}}, false), "/j");
    EXPECT_EQ(place({{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, false), "/s/rt417/journal.jsonl");
    EXPECT_EQ(place({{"XDG_STATE_HOME", "rel"}, {"HOME", "/h"}}, false),
              "/h/.local/state/rt417/journal.jsonl");
    EXPECT_EQ(place({{"RT417_JOURNAL", ""}, {"HOME", "/h"}}, false),
              "/h/.local/state/rt417/journal.jsonl");
    EXPECT_EQ(place({{"HOME", "rel"}}, false), ""); // would follow the current folder
    // An empty path means there is no journal, which Append reports as an error.
    EXPECT_EQ(place({}, false), "");
    // STATE_DIRECTORY may list several folders separated by colons; the first is taken. The
    // service does not fall back on HOME.
    EXPECT_EQ(place({{"STATE_DIRECTORY", "/var/lib/a:/var/lib/b"}}, true),
              "/var/lib/a/journal.jsonl");
    EXPECT_EQ(place({{"HOME", "/h"}}, true), "");
}

} // namespace
