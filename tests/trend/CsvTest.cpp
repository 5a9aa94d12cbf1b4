// The CSV rows of the samples and their recording to a file row by row.

#include "tests/support/Restricted.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/trend/SampleMaker.h"
#include "trend/CsvFormat.h"
#include "trend/CsvRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace trend {
namespace {

// The time zone for one test, the machine's restored after.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            // A copy, since the setenv below may overwrite what getenv points to.
            old_ = old;
            hadOld_ = true;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        // An unset TZ must be unset again: left empty it can mean UTC rather than the machine's
        // zone.
        if (hadOld_) {
            ::setenv("TZ", old_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

// 2026-03-14 08:26:53.589 UTC
constexpr int64_t kPiDay = 1'773'476'813'589;

TEST(CsvFormat, TimeStampsAreIso8601WithMillisecondsAndTheOffset) {
    // POSIX TZ counts hours west of Greenwich, the reverse of the ISO offset: CET-1 gives +01:00,
    // and 3:30 gives -03:30, so 08:26 becomes 04:56.
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "2026-03-14T08:26:53.589+00:00"},
        {"CET-1", "2026-03-14T09:26:53.589+01:00"},
        {"<-0330>3:30", "2026-03-14T04:56:53.589-03:30"},
    };
    for (const auto& [tz, text] : cases) {
        // Ends with each pass, so the machine's zone is back before the next one is set.
        TimeZone zone(tz);
        EXPECT_EQ(IsoTimestamp(kPiDay), text) << tz;
    }
    TimeZone utc("UTC0");
    // One millisecond before the epoch: seconds must round down to -1 with 999 ms left, where
    // division towards zero would give second 0 and -1 ms.
    EXPECT_EQ(IsoTimestamp(-1), "1969-12-31T23:59:59.999+00:00");
}

TEST(CsvFormat, RowsInTheLocalesStyle) {
    TimeZone utc("UTC0");
    const Sample good = Good(kPiDay, 1234.5);
    Sample partial = Failed(kPiDay + 500, "Modul neodpovídá; časový limit");
    // The row carries both a value and an error, as when a poll fails after its first read; 500 ms
    // on, the stamp goes from 53.589 to 54.089.
    partial.Set(Quantity::Frequency, Decimal(50.0, 1));

    const CsvStyle comma = CsvStyleFor(",");
    EXPECT_EQ(comma.fieldSeparator, ';');
    EXPECT_EQ(CsvHeader(comma), "Čas;Frekvence [Hz];Perioda [s];Přepočet;Chyba\n");
    EXPECT_EQ(CsvRow(good, comma), "2026-03-14T08:26:53.589+00:00;1234,50;0,000810;2469,00;\n");
    EXPECT_EQ(CsvRow(partial, comma),
              "2026-03-14T08:26:54.089+00:00;50,0;;;\"Modul neodpovídá; časový limit\"\n");

    const CsvStyle point = CsvStyleFor(".");
    EXPECT_EQ(point.fieldSeparator, ',');
    EXPECT_EQ(CsvRow(good, point), "2026-03-14T08:26:53.589+00:00,1234.50,0.000810,2469.00,\n");
    // Failed sets no quantity, hence three empty fields; the quotes in the message are doubled
    // inside a quoted field.
    EXPECT_EQ(CsvRow(Failed(kPiDay, "say \"no\""), point),
              "2026-03-14T08:26:53.589+00:00,,,,\"say \"\"no\"\"\"\n");
}

TEST(CsvFormat, TheWholeStoreOldestFirstAfterTheHeader) {
    TimeZone utc("UTC0");
    // Room for two, so the third Add drops the sample of 10 and store[0] is the one of 11.
    SampleStore store(2);
    for (int i = 0; i < 3; ++i) {
        store.Add(Good(kPiDay + i, 10 + i));
    }
    std::ostringstream out;
    WriteCsv(out, store, CsvStyleFor("."));
    EXPECT_EQ(out.str(), CsvHeader(CsvStyleFor(".")) + CsvRow(store[0], CsvStyleFor(".")) +
                             CsvRow(store[1], CsvStyleFor(".")));
    EXPECT_NE(out.str().find("11.00"), std::string::npos);
}

TEST(CsvRecorder, EachRowIsInTheFileWhenAppendReturns) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir.PathOf("zaznam.csv");
    const CsvStyle style = CsvStyleFor(",");
    CsvRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, style, error)) << error;
    EXPECT_EQ(dir.Read("zaznam.csv"), CsvHeader(style));

    ASSERT_TRUE(recorder.Append(Good(kPiDay, 10), error)) << error;
    // Read while the recorder is still open, so the row cannot be waiting in a buffer of the
    // process.
    EXPECT_EQ(dir.Read("zaznam.csv"), CsvHeader(style) + CsvRow(Good(kPiDay, 10), style));
    ASSERT_TRUE(recorder.Append(Failed(kPiDay + 1), error)) << error;
    recorder.Close();
    EXPECT_FALSE(recorder.IsOpen());

    // Opened again, it goes on after the rows already there, with no second header.
    ASSERT_TRUE(recorder.Open(path, style, error)) << error;
    ASSERT_TRUE(recorder.Append(Good(kPiDay + 2, 12), error)) << error;
    EXPECT_EQ(dir.Read("zaznam.csv"), CsvHeader(style) + CsvRow(Good(kPiDay, 10), style) +
                                          CsvRow(Failed(kPiDay + 1), style) +
                                          CsvRow(Good(kPiDay + 2, 12), style));
}

TEST(CsvRecorder, FailuresAreReportedWithTheSystemsReason) {
    testsupport::ScratchDirectory dir;
    CsvRecorder recorder;
    std::string error;
    // The directory chybi was not made, so the file cannot be created.
    EXPECT_FALSE(recorder.Open(dir.PathOf("chybi/zaznam.csv"), CsvStyleFor("."), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(recorder.IsOpen());

    // A disk that fills up: the header fits, the row does not.
    const std::string path = dir.PathOf("plny.csv");
    // The header takes 49 bytes in UTF-8 and a row's time stamp alone 29, so the limit of 60 falls
    // inside the first row.
    const auto outcome = testsupport::RunWithFileSizeLimit(60, [&] {
        CsvRecorder full;
        std::string reason;
        return full.Open(path, CsvStyleFor("."), reason) &&
               !full.Append(Good(kPiDay, 10), reason) && !reason.empty();
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome);
}

} // namespace
} // namespace trend
