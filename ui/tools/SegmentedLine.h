#pragma once
// One quantity's line in a chart, drawn as runs with gaps between them. Qt Charts draws a series
// as one unbroken line, so each run is a series of its own; the series are kept and reused from
// one repaint to the next as long as their runs are shown, and only the first shows in the
// legend.

#include "trend/Decimation.h"

#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>

#include <cstddef>
#include <vector>

class QAbstractAxis;
class QChart;
class QLineSeries;

namespace ui::tools {

class SegmentedLine {
public:
    SegmentedLine(QChart* chart, QAbstractAxis* timeAxis, QAbstractAxis* valueAxis,
                  const QString& name, const QPen& pen);

    // The runs, each point drawn shiftMs later than its time (from the monotonic clock to the
    // wall clock's axis).
    void Show(const std::vector<trend::Segment>& segments, double shiftMs);

    // The runs drawn now and all their points in order.
    int RunCount() const { return runs_; }
    QList<QPointF> Points() const;

private:
    QLineSeries* AddSeries();
    // Takes the series from index count on out of the chart and frees them.
    void RemoveSeriesFrom(size_t count);

    QChart* chart_;
    QAbstractAxis* timeAxis_;
    QAbstractAxis* valueAxis_;
    QString name_;
    QPen pen_;
    std::vector<QLineSeries*> series_;  // owned by the chart
    std::vector<QList<QPointF>> shown_; // what each series holds
    int runs_ = 0;
};

} // namespace ui::tools
