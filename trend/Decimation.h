#pragma once
// What the plot draws of one quantity: the samples of a span reduced to at most two points (the
// least and the greatest value, in time order) per bucket, a bucket being a slice of time about
// as wide as a pixel or two, so a repaint costs the same with a minute or an hour held.
// A bucket with a sample that lacks the value is a gap: the line ends before it and starts
// again after it.

#include "trend/Sample.h"
#include "trend/SampleStore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trend {

struct Point {
    double timeMs; // on the samples' monotonic clock
    double value;
};
// A run of points drawn as one line.
using Segment = std::vector<Point>;

// The time shown, on the samples' monotonic clock: a span that ends with the bucket holding the
// newest sample, in buckets of whole milliseconds counted from that clock's zero. It moves on a
// whole bucket at a time, so between two moves only the newest bucket changes and the lines before
// it stay as they were.
struct ShownSpan {
    int64_t startMs = 0;
    int64_t endMs = 0; // not included
    int64_t bucketMs = 1;
};
// About `buckets` buckets over spanMs (at least one millisecond each).
ShownSpan SpanEndingWith(int64_t newestMs, int64_t spanMs, int buckets);

// The samples from index `from` on whose time lies in the span.
std::vector<Segment> Decimate(const SampleStore& store, std::size_t from, const ShownSpan& span,
                              Quantity q);

} // namespace trend
