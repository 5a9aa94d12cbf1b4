// The CSV rows of the samples.

#include "trend/CsvFormat.h"
#include "tests/trend/SampleMaker.h"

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
            old_ = old;
            hadOld_ = true;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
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

TEST(CsvFormat, TimeStampsAreIso8601WithMillisecondsAndTheOffset) {
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "2026-03-14T08:26:53.589+00:00"},
        {"CET-1", "2026-03-14T09:26:53.589+01:00"},
        {"<-0330>3:30", "2026-03-14T04:56:53.589-03:30"},
    };
    for (const auto& [tz, text] : cases) {
        TimeZone zone(tz);
        EXPECT_EQ(IsoTimestamp(kPiDay), text) << tz;
    }
    TimeZone utc("UTC0");
    EXPECT_EQ(IsoTimestamp(-1), "1969-12-31T23:59:59.999+00:00");
}

TEST(CsvFormat, RowsInTheLocalesStyle) {
    TimeZone utc("UTC0");
    const Sample good = Good(kPiDay, 1234.5);
    Sample partial = Failed(kPiDay + 500, "Modul neodpovídá; časový limit");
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
    EXPECT_EQ(CsvRow(Failed(kPiDay, "say \"no\""), point),
              "2026-03-14T08:26:53.589+00:00,,,,\"say \"\"no\"\"\"\n");
}

TEST(CsvFormat, TheWholeStoreOldestFirstAfterTheHeader) {
    TimeZone utc("UTC0");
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

} // namespace
} // namespace trend
