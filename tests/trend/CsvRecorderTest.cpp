// The recording of the samples to a file row by row.

#include "trend/CsvRecorder.h"
#include "tests/support/Restricted.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/trend/SampleMaker.h"
#include "trend/CsvFormat.h"

#include <gtest/gtest.h>

namespace trend {
namespace {

TEST(CsvRecorder, EachRowIsInTheFileWhenAppendReturns) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir.PathOf("zaznam.csv");
    const CsvStyle style = CsvStyleFor(",");
    CsvRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, style, error)) << error;
    EXPECT_EQ(dir.Read("zaznam.csv"), CsvHeader(style));

    ASSERT_TRUE(recorder.Append(Good(kPiDay, 10), error)) << error;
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

// A recording cut off mid-row by a crash: the next row starts on a line of its own, so the torn
// row stays one bad line and the new one is read whole.
TEST(CsvRecorder, ARowAfterATornLastRowStandsOnALineOfItsOwn) {
    testsupport::ScratchDirectory dir;
    const CsvStyle style = CsvStyleFor(",");
    const std::string torn = CsvHeader(style) + "2026-03-14T15:09:26";
    dir.Write("zaznam.csv", torn);
    CsvRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(dir.PathOf("zaznam.csv"), style, error)) << error;
    ASSERT_TRUE(recorder.Append(Good(kPiDay, 10), error)) << error;
    EXPECT_EQ(dir.Read("zaznam.csv"), torn + "\n" + CsvRow(Good(kPiDay, 10), style));
}

TEST(CsvRecorder, FailuresAreReportedWithTheSystemsReason) {
    testsupport::ScratchDirectory dir;
    CsvRecorder recorder;
    std::string error;
    EXPECT_FALSE(recorder.Open(dir.PathOf("chybi/zaznam.csv"), CsvStyleFor("."), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(recorder.IsOpen());

    // A disk that fills up: the header fits, the row does not.
    const std::string path = dir.PathOf("plny.csv");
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
