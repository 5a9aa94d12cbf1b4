#pragma once
// The trend chart: the frequency (left axis) and the converted value (right axis) against time,
// over the span that ends with the newest sample.

#include "trend/Decimation.h"
#include "trend/Sample.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"
#include "ui/tools/SegmentedLine.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class QChart;
class QChartView;
class QDateTimeAxis;
class QValueAxis;

namespace ui::tools {

class TrendPlot {
public:
    // The chart is made here and handed to the view, which owns it.
    explicit TrendPlot(QChartView* view);
    ~TrendPlot();

    // Buckets of the plot's width (about two pixels each) for trend::SpanEndingWith.
    int Buckets() const;
    // Draws the samples from index `from` on in the span; the summaries of those samples set the
    // value axes.
    void Show(const trend::SampleStore& store, std::size_t from, const trend::ShownSpan& span,
              int64_t spanMs, const trend::Summary& frequency, const trend::Summary& converted);

    const SegmentedLine& Line(trend::Quantity q) const;

private:
    QChartView* view_;
    QChart* chart_;
    QDateTimeAxis* timeAxis_;
    QValueAxis* frequencyAxis_;
    QValueAxis* convertedAxis_;
    std::unique_ptr<SegmentedLine> frequency_;
    std::unique_ptr<SegmentedLine> converted_;
};

} // namespace ui::tools
