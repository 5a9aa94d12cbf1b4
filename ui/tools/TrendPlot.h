#pragma once
// The trend chart: the frequency (left axis) and the converted value (right axis) against time,
// over the span that ends with the newest sample, with the comparator limits of DOUT0-DOUT2 as
// horizontal lines on the converted value's axis once they have been read.

#include "config/ops/ComparatorLimits.h"
#include "trend/Decimation.h"
#include "trend/Sample.h"
#include "trend/SampleStore.h"
#include "trend/Statistics.h"
#include "ui/tools/SegmentedLine.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include <memory>
#include <vector>

class QChart;
class QChartView;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace ui::tools {

class TrendPlot {
public:
    // The chart is made here and handed to the view, which owns it.
    explicit TrendPlot(QChartView* view);
    ~TrendPlot();

    // Buckets of the plot's width (about two pixels each) for trend::SpanEndingWith.
    int Buckets() const;
    // Draws the samples from index `from` on in the span (on the samples' monotonic clock), the
    // time axis labelled by the wall clock that lies wallMinusSteadyMs ahead of it; the summaries
    // of those samples set the value axes.
    void Show(const trend::SampleStore& store, std::size_t from, const trend::ShownSpan& span,
              int64_t wallMinusSteadyMs, const trend::Summary& frequency,
              const trend::Summary& converted);

    // The limits of the outputs that work as comparators: a solid line at the activation limit
    // and a dashed one at the deactivation limit, in a colour per output. The converted value's
    // axis then spans them too.
    void ShowComparators(const config::ops::Comparators& comparators);

    const SegmentedLine& Line(trend::Quantity q) const;
    const QValueAxis& ConvertedAxis() const { return *convertedAxis_; }
    // The limit lines drawn, in the order DOUT0 activation, DOUT0 deactivation, DOUT1 ...
    const std::vector<QLineSeries*>& LimitLines() const { return limitLines_; }
    const QChart& Chart() const { return *chart_; }
    // The time axis's ticks (ms since the epoch) and their labels, as drawn.
    const std::vector<int64_t>& TimeTicks() const { return timeTicks_; }
    const QCategoryAxis& TimeAxis() const { return *timeAxis_; }
    QStringList TimeLabels() const;

private:
    // Round times as ticks across the span; laid out again only when they change.
    void ShowTimeTicks(int64_t startMs, int64_t endMs);

    QChartView* view_;
    QChart* chart_;
    bool dark_; // drawn for a dark colour scheme
    // Ticks at round times of the clock, labelled as the wall clock reads them.
    QCategoryAxis* timeAxis_;
    std::vector<int64_t> timeTicks_; // the labelled times, ms since the epoch
    QString timeFormat_;
    QValueAxis* frequencyAxis_;
    QValueAxis* convertedAxis_;
    // The limit lines run from end to end of the plot whatever the span: they lie on an axis of
    // their own, hidden, from 0 to 1.
    QValueAxis* limitAxis_;
    std::vector<QLineSeries*> limitLines_; // owned by the chart
    trend::Summary convertedShown_;
    std::unique_ptr<SegmentedLine> frequency_;
    std::unique_ptr<SegmentedLine> converted_;
};

} // namespace ui::tools
