// The sample store's bound, the statistics of a span, the decimation the plot draws and the text
// of a computed value.

#include "tests/trend/SampleMaker.h"
#include "trend/Decimation.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"
#include "trend/TrendLimits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace trend {
namespace {

TEST(SampleStore, HoldsAnHourAtTheFastestIntervalAndDropsTheOldest) {
    EXPECT_EQ(kSampleCapacity, 36'000u);

    SampleStore store(3);
    // Five samples into room for three leave 300, 400 and 500.
    for (int i = 1; i <= 5; ++i) {
        store.Add(Good(i * 100, i));
    }
    ASSERT_EQ(store.Size(), 3u);
    EXPECT_EQ(store.Capacity(), 3u);
    EXPECT_EQ(store[0].timeMs, 300);
    EXPECT_EQ(store.Newest().timeMs, 500);

    // After Clear the index starts afresh: the next sample added is number 0, wherever the ring
    // stood.
    store.Clear();
    EXPECT_TRUE(store.Empty());
    store.Add(Good(700, 7));
    EXPECT_EQ(store[0].timeMs, 700);
}

TEST(SampleStore, FindsTheFirstSampleOfASpanAcrossTheWrap) {
    SampleStore store(4);
    for (int i = 1; i <= 6; ++i) { // holds 300 400 500 600, the ring wrapped
        store.Add(Good(i * 100, i));
    }
    // A time between samples gives the later one, 450 the sample at 500; past the newest, 601, the
    // answer is 4, the store's size.
    const std::pair<int64_t, std::size_t> cases[] = {{0, 0},   {300, 0}, {301, 1},
                                                     {450, 2}, {600, 3}, {601, 4}};
    for (const auto& [time, index] : cases) {
        EXPECT_EQ(store.FirstAtOrAfter(time), index) << time;
    }
}

// Indices are positions in the store, failed polls included: the maximum 30.5 is at 3, though it
// is the second value counted.
TEST(Statistics, MinMaxAndMeanOfTheValuesPresentFromAnIndexOn) {
    SampleStore store(10);
    store.Add(Good(0, 100.0)); // before the span
    store.Add(Good(100, 10.25));
    store.Add(Failed(200));
    store.Add(Good(300, 30.5));
    store.Add(Good(400, 20.0));

    const Summary f = Summarise(store, 1, Quantity::Frequency);
    EXPECT_EQ(f.count, 3u);
    EXPECT_DOUBLE_EQ(f.min, 10.25);
    EXPECT_EQ(f.minIndex, 1u);
    EXPECT_DOUBLE_EQ(f.max, 30.5);
    EXPECT_EQ(f.maxIndex, 3u);
    // 60.75 / 3 = 20.25: the failed poll adds neither a value nor a share to the divisor.
    EXPECT_DOUBLE_EQ(f.mean, (10.25 + 30.5 + 20.0) / 3);
    EXPECT_EQ(f.places, 2);

    EXPECT_DOUBLE_EQ(Summarise(store, 1, Quantity::Converted).max, 61.0);
    EXPECT_EQ(Summarise(store, 2, Quantity::Period).places, 6);

    // Starts on the failed sample, so the values counted are 30.5 and 20.
    const Summary none = Summarise(store, 2, Quantity::Frequency);
    EXPECT_EQ(none.count, 2u);
    // A start at the store's size is allowed and gives an empty summary.
    EXPECT_EQ(Summarise(store, store.Size(), Quantity::Frequency).count, 0u);
}

TEST(Statistics, APollThatFailedPartWayCountsTheValuesItRead) {
    SampleStore store(4);
    Sample partial = Failed(0);
    // A value set beside an error message still counts; whether a quantity is present decides, not
    // the message.
    partial.Set(Quantity::Frequency, Decimal(5.0, 1));
    store.Add(partial);
    EXPECT_EQ(Summarise(store, 0, Quantity::Frequency).count, 1u);
    EXPECT_EQ(Summarise(store, 0, Quantity::Period).count, 0u);
}

std::size_t PointCount(const std::vector<Segment>& segments) {
    std::size_t n = 0;
    for (const Segment& s : segments) {
        n += s.size();
    }
    return n;
}

TEST(Decimation, KeepsEachBucketsExtremesInTimeOrder) {
    SampleStore store(16);
    // Bucket 0 (0-99 ms): 5, 9, 1, 4 -> the maximum 9 at 20 comes before the minimum 1 at 40.
    for (const auto& [t, f] : {std::pair{0, 5.0}, {20, 9.0}, {40, 1.0}, {60, 4.0}}) {
        store.Add(Good(t, f));
    }
    store.Add(Good(150, 7.0)); // bucket 1: one sample
    const std::vector<Segment> segments = Decimate(store, 0, {0, 200, 100}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 1u);
    const Segment& s = segments[0];
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].timeMs, 20);
    EXPECT_EQ(s[0].value, 9.0);
    EXPECT_EQ(s[1].timeMs, 40);
    EXPECT_EQ(s[1].value, 1.0);
    EXPECT_EQ(s[2].timeMs, 150);
}

TEST(Decimation, AFailedPollLeavesAGapAndOnlyItsBucketIsLost) {
    SampleStore store(16);
    for (int t = 0; t < 1000; t += 100) {
        // One sample to a bucket; the failure takes one of ten, which leaves five points before
        // the gap and four after.
        store.Add(t == 500 ? Failed(t) : Good(t, 10 + t / 100));
    }
    const std::vector<Segment> segments = Decimate(store, 0, {0, 1000, 100}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].back().timeMs, 400);
    EXPECT_EQ(segments[1].front().timeMs, 600);
    EXPECT_EQ(PointCount(segments), 9u);
}

TEST(Decimation, ABucketWithAFailureIsAGapEvenWithGoodSamplesInIt) {
    SampleStore store(16);
    store.Add(Good(0, 1));
    store.Add(Good(100, 2));
    store.Add(Failed(110));
    store.Add(Good(120, 3));
    store.Add(Good(200, 4));
    // The good samples at 100 and 120 go with the failure at 110, since all three share bucket
    // 100-199.
    const std::vector<Segment> segments = Decimate(store, 0, {0, 300, 100}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].size(), 1u);
    EXPECT_EQ(segments[1].front().timeMs, 200);
}

TEST(Decimation, AnHourAtTheFastestIntervalBecomesAtMostTwoPointsPerBucket) {
    SampleStore store(kSampleCapacity);
    for (std::size_t i = 0; i < kSampleCapacity; ++i) {
        store.Add(Good(static_cast<int64_t>(i) * 100, 1000 + (i % 7)));
    }
    const int buckets = 400;
    const ShownSpan span = SpanEndingWith(store.Newest().timeMs, kSpansMs.back(), buckets);
    EXPECT_EQ(span.startMs, 0);
    const std::vector<Segment> segments = Decimate(store, 0, span, Quantity::Converted);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_LE(PointCount(segments), 2u * buckets);
    // In an hour's span a bucket has 90 samples, which run through the cycle of seven values many
    // times, so nearly two points per bucket are expected, not just allowed.
    EXPECT_GE(PointCount(segments), 2u * buckets - 2);
    // The peaks must survive the thinning: 2 * 1000 and 2 * 1006.
    const auto [lo, hi] =
        std::minmax_element(segments[0].begin(), segments[0].end(),
                            [](const Point& a, const Point& b) { return a.value < b.value; });
    EXPECT_EQ(lo->value, 2000.0);
    EXPECT_EQ(hi->value, 2012.0);
}

TEST(Decimation, OnlyTheSpanIsDrawn) {
    SampleStore store(16);
    for (int t = 0; t <= 500; t += 100) {
        store.Add(Good(t, t));
    }
    // The samples are 100 ms apart and the buckets 3 ms, so empty buckets lie between them without
    // breaking the segment.
    const std::vector<Segment> segments = Decimate(store, 0, {150, 401, 3}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].front().timeMs, 200);
    EXPECT_EQ(segments[0].back().timeMs, 400);
    // No samples in the span means no segments, not one empty segment.
    EXPECT_TRUE(Decimate(store, 0, {1000, 2000, 100}, Quantity::Frequency).empty());
}

TEST(Decimation, TheSpanMovesOnAWholeBucketAtATime) {
    struct Case {
        int64_t newest;
        int64_t start, end;
    };
    // 10 min in 400 buckets of 1.5 s.
    const Case cases[] = {
        {600'000, 1'500, 601'500},
        {601'499, 1'500, 601'500},
        {601'500, 3'000, 603'000},
        {-1, -600'000, 0},
    };
    for (const Case& c : cases) {
        // The end is floor(newest / 1500) + 1 buckets: 601499 gives 401, or 601500 ms, and 601500
        // gives 402, or 603000 ms. The floor matters for -1, which gives 0.
        const ShownSpan span = SpanEndingWith(c.newest, 600'000, 400);
        EXPECT_EQ(span.bucketMs, 1'500);
        EXPECT_EQ(span.startMs, c.start) << c.newest;
        EXPECT_EQ(span.endMs, c.end) << c.newest;
    }
    // 10 / 400 would be 0; the least bucket is 1 ms.
    EXPECT_EQ(SpanEndingWith(0, 10, 400).bucketMs, 1);
}

// The sign goes when rounding leaves zero, as for -0.0004 to three places, but stays for -0.500.
TEST(FixedText, PlacesSeparatorAndNoNegativeZero) {
    struct Case {
        double value;
        int places;
        const char* separator;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678, 2, ",", "1234,57"},
        {-0.5, 3, ".", "-0.500"},
        {-0.0004, 3, ",", "0,000"},
        {42.0, 0, ",", "42"},
        {0.25, 40, ".", "0.250000000000000000"}, // 18 places at most
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedText(c.value, c.places, c.separator), c.text) << c.value;
    }
}

TEST(Sample, TextsAreTheFrequencyWindowsAndEmptyWhenMissing) {
    Sample s = Failed(0);
    // 0x39, 0x30 and the low seven bits of 0x80 make 0x3039 = 12345, low byte first; the top bit
    // is the minus and 0x02 the places.
    s.Set(Quantity::Frequency, DecimalBytes{0x39, 0x30, 0x80, 0x02});
    EXPECT_EQ(s.Text(Quantity::Frequency, ","), "-123,45");
    EXPECT_DOUBLE_EQ(s.Value(Quantity::Frequency), -123.45);
    EXPECT_EQ(s.Text(Quantity::Period, ","), "");
}

} // namespace
} // namespace trend
