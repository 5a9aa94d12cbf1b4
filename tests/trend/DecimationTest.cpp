// The decimation the plot draws.

#include "trend/Decimation.h"
#include "tests/trend/SampleMaker.h"
#include "trend/SampleStore.h"
#include "trend/TrendLimits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace trend {
namespace {

std::size_t PointCount(const std::vector<Segment>& segments) {
    std::size_t n = 0;
    for (const Segment& s : segments) {
        n += s.size();
    }
    return n;
}

// A bucket yields its lowest and highest sample in the order of their times, not lowest first.
// Bucket 1 has a single sample, both extremes at once, so it yields one point and the total is
// three.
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
        store.Add(t == 500 ? Failed(t) : Good(t, 10 + t / 100));
    }
    // Ten buckets of one sample: 0 to 400 make five points, 600 to 900 four, and the failure at
    // 500 parts them, nine in all.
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
    // Bucket 100-199 holds 100 and 120 beside the failure at 110 and is dropped whole, which
    // leaves 0 and 200 in segments of one point.
    const std::vector<Segment> segments = Decimate(store, 0, {0, 300, 100}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].size(), 1u);
    EXPECT_EQ(segments[1].front().timeMs, 200);
}

TEST(Decimation, AnHourAtTheFastestIntervalBecomesAtMostTwoPointsPerBucket) {
    SampleStore store(kSampleCapacity);
    for (std::size_t i = 0; i < kSampleCapacity; ++i) {
        // Values run through 1000 to 1006 again and again; over one hour a bucket is 9000 ms, 90
        // samples, so it meets both extremes.
        store.Add(Good(static_cast<int64_t>(i) * 100, 1000 + (i % 7)));
    }
    const int buckets = 400;
    const ShownSpan span = SpanEndingWith(store.Newest().timeMs, kSpansMs.back(), buckets);
    EXPECT_EQ(span.startMs, 0);
    const std::vector<Segment> segments = Decimate(store, 0, span, Quantity::Converted);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_LE(PointCount(segments), 2u * buckets);
    EXPECT_GE(PointCount(segments), 2u * buckets - 2);
    const auto [lo, hi] =
        std::minmax_element(segments[0].begin(), segments[0].end(),
                            [](const Point& a, const Point& b) { return a.value < b.value; });
    // Converted is twice the frequency: 2 * 1000 and 2 * 1006.
    EXPECT_EQ(lo->value, 2000.0);
    EXPECT_EQ(hi->value, 2012.0);
}

TEST(Decimation, OnlyTheSpanIsDrawn) {
    SampleStore store(16);
    for (int t = 0; t <= 500; t += 100) {
        store.Add(Good(t, t));
    }
    // 100 and 500 fall outside. With buckets of 3 ms, dozens of empty ones lie between the
    // samples, yet they do not break the segment as a failure does.
    const std::vector<Segment> segments = Decimate(store, 0, {150, 401, 3}, Quantity::Frequency);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].front().timeMs, 200);
    EXPECT_EQ(segments[0].back().timeMs, 400);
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
        // 600000 / 400 gives buckets of 1500 ms, and the end is the next multiple of 1500 above
        // newest: 601499 still ends at 601500, while 601500 itself moves on to 603000. For -1 the
        // division must round down to get 0.
        const ShownSpan span = SpanEndingWith(c.newest, 600'000, 400);
        EXPECT_EQ(span.bucketMs, 1'500);
        EXPECT_EQ(span.startMs, c.start) << c.newest;
        EXPECT_EQ(span.endMs, c.end) << c.newest;
    }
    // 10 / 400 is 0 in whole numbers, so the bucket is held at 1 ms.
    EXPECT_EQ(SpanEndingWith(0, 10, 400).bucketMs, 1);
}

} // namespace
} // namespace trend
