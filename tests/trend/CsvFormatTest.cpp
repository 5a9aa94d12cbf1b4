// The CSV rows of the samples.

#include "trend/CsvFormat.h"
#include "tests/support/TimeZone.h"
#include "tests/trend/SampleMaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace trend {
namespace {

using testsupport::TimeZone;

TEST(CsvFormat, RowsInTheLocalesStyle) {
    TimeZone utc("UTC0");
    const Sample good = Good(kPiDay, 1234.5);
    // The message holds a semicolon, the field separator of the comma style, so its field must
    // come out quoted; the two quantities not set leave empty fields.
    Sample partial = Failed(kPiDay + 500, "Modul neodpovídá; časový limit");
    partial.Set(Quantity::Frequency, Decimal(50.0, 1));

    const CsvStyle comma = CsvStyleFor(",");
    EXPECT_EQ(comma.fieldSeparator, ';');
    EXPECT_EQ(CsvHeader(comma), "Čas;Frekvence [Hz];Perioda [s];Přepočet;Chyba\n");
    // The period is 1 / 1234.5 = 0.00081004, rounded to six places; the converted value is 2 *
    // 1234.5.
    EXPECT_EQ(CsvRow(good, comma), "2026-03-14T08:26:53.589+00:00;1234,50;0,000810;2469,00;\n");
    EXPECT_EQ(CsvRow(partial, comma),
              "2026-03-14T08:26:54.089+00:00;50,0;;;\"Modul neodpovídá; časový limit\"\n");

    const CsvStyle point = CsvStyleFor(".");
    EXPECT_EQ(point.fieldSeparator, ',');
    EXPECT_EQ(CsvRow(good, point), "2026-03-14T08:26:53.589+00:00,1234.50,0.000810,2469.00,\n");
    // A quote inside a field is doubled and the field quoted.
    EXPECT_EQ(CsvRow(Failed(kPiDay, "say \"no\""), point),
              "2026-03-14T08:26:53.589+00:00,,,,\"say \"\"no\"\"\"\n");
}

TEST(CsvFormat, TheWholeStoreOldestFirstAfterTheHeader) {
    TimeZone utc("UTC0");
    SampleStore store(2);
    // Three samples into room for two: 10 is dropped, 11 and 12 stay.
    for (int i = 0; i < 3; ++i) {
        store.Add(Good(kPiDay + i, 10 + i));
    }
    std::ostringstream out;
    WriteCsv(out, store, CsvStyleFor("."));
    EXPECT_EQ(out.str(), CsvHeader(CsvStyleFor(".")) + CsvRow(store[0], CsvStyleFor(".")) +
                             CsvRow(store[1], CsvStyleFor(".")));
    // The expected text above comes from the same functions, so this pins one value as plain text.
    EXPECT_NE(out.str().find("11.00"), std::string::npos);
}

} // namespace
} // namespace trend
