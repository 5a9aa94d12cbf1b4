#include "ui/tools/SegmentedLine.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>

#include <algorithm>

namespace ui::tools {

SegmentedLine::SegmentedLine(QChart* chart, QAbstractAxis* timeAxis, QAbstractAxis* valueAxis,
                             const QString& name, const QPen& pen)
    : chart_(chart), timeAxis_(timeAxis), valueAxis_(valueAxis), name_(name), pen_(pen) {
    AddSeries();
}

QLineSeries* SegmentedLine::AddSeries() {
    auto* series = new QLineSeries;
    series->setName(name_);
    series->setPen(pen_);
    chart_->addSeries(series); // the chart owns it from here
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    if (!series_.empty()) {
        for (QLegendMarker* marker : chart_->legend()->markers(series)) {
            marker->setVisible(false);
        }
    }
    series_.push_back(series);
    shown_.emplace_back();
    return series;
}

void SegmentedLine::Show(const std::vector<trend::Segment>& segments, double shiftMs) {
    while (series_.size() < segments.size()) {
        AddSeries();
    }
    for (size_t i = 0; i < series_.size(); ++i) {
        QList<QPointF> points;
        if (i < segments.size()) {
            points.reserve(static_cast<qsizetype>(segments[i].size()));
            for (const trend::Point& p : segments[i]) {
                points.append(QPointF(p.timeMs + shiftMs, p.value));
            }
        }
        // Most runs are as they were: the chart lays out only those that changed.
        if (points == shown_[i]) {
            continue;
        }
        QLineSeries* series = series_[i];
        // One replace is one repaint of the series, however many points change.
        series->replace(points);
        // A lone value between two gaps has no line to show it.
        series->setPointsVisible(points.size() == 1);
        shown_[i] = std::move(points);
    }
    // Every series stays attached to the axes, empty or not, and Qt Charts lays each out again
    // whenever an axis's range changes: series kept from a longer span (one per run ever shown)
    // would make every new extreme or move of the span cost in proportion to all the samples
    // held. Only the runs shown keep a series; the first stays for the legend.
    RemoveSeriesFrom(std::max<size_t>(segments.size(), 1));
    runs_ = static_cast<int>(segments.size());
}

void SegmentedLine::RemoveSeriesFrom(size_t count) {
    while (series_.size() > count) {
        QLineSeries* series = series_.back();
        chart_->removeSeries(series);
        delete series; // removeSeries hands it back
        series_.pop_back();
        shown_.pop_back();
    }
}

QList<QPointF> SegmentedLine::Points() const {
    QList<QPointF> points;
    for (int i = 0; i < runs_; ++i) {
        points += shown_[static_cast<size_t>(i)];
    }
    return points;
}

} // namespace ui::tools
