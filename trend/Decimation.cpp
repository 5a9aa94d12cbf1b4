#include "trend/Decimation.h"

#include <algorithm>

namespace trend {

namespace {

int64_t FloorDivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

class SegmentBuilder {
public:
    // A new bucket starts: the one before goes to the line, or ends it if it held a gap.
    void Flush() {
        if (gap_) {
            EndSegment();
        } else if (count_ > 0) {
            // The least and the greatest value, whichever came first first.
            const bool minFirst = min_.timeMs <= max_.timeMs;
            const Point& first = minFirst ? min_ : max_;
            const Point& second = minFirst ? max_ : min_;
            current_.push_back(first);
            if (second.timeMs != first.timeMs) {
                current_.push_back(second);
            }
        }
        count_ = 0;
        gap_ = false;
    }

    void Take(const Point& p) {
        if (count_ == 0 || p.value < min_.value) {
            min_ = p;
        }
        if (count_ == 0 || p.value > max_.value) {
            max_ = p;
        }
        ++count_;
    }

    void MarkGap() { gap_ = true; }

    std::vector<Segment> Finish() {
        Flush();
        EndSegment();
        return std::move(segments_);
    }

private:
    void EndSegment() {
        if (!current_.empty()) {
            segments_.push_back(std::move(current_));
            current_.clear();
        }
    }

    std::vector<Segment> segments_;
    Segment current_;
    Point min_{};
    Point max_{};
    std::size_t count_ = 0;
    bool gap_ = false;
};

} // namespace

ShownSpan SpanEndingWith(int64_t newestMs, int64_t spanMs, int buckets) {
    buckets = std::max(buckets, 1);
    ShownSpan span;
    span.bucketMs = std::max<int64_t>((spanMs + buckets - 1) / buckets, 1);
    span.endMs = (FloorDivide(newestMs, span.bucketMs) + 1) * span.bucketMs;
    span.startMs = span.endMs - spanMs;
    return span;
}

std::vector<Segment> Decimate(const SampleStore& store, std::size_t from, const ShownSpan& span,
                              Quantity q) {
    SegmentBuilder builder;
    // The bucket of the samples before, as the times it holds: samples come in time order, so a
    // division is made once a bucket rather than once a sample.
    bool first = true;
    int64_t bucketStart = 0;
    int64_t bucketEnd = 0;
    for (std::size_t i = from; i < store.Size(); ++i) {
        const int64_t steadyMs = store.SteadyMs(i);
        if (steadyMs < span.startMs) {
            continue;
        }
        if (steadyMs >= span.endMs) {
            break;
        }
        if (first || steadyMs < bucketStart || steadyMs >= bucketEnd) {
            builder.Flush();
            bucketStart = FloorDivide(steadyMs, span.bucketMs) * span.bucketMs;
            bucketEnd = bucketStart + span.bucketMs;
            first = false;
        }
        if (store.Has(i, q)) {
            builder.Take({static_cast<double>(steadyMs), store.Value(i, q)});
        } else {
            builder.MarkGap();
        }
    }
    return builder.Finish();
}

} // namespace trend
