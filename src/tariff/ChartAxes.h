#pragma once
// What the day-by-day report's chart and the history window's chart share: an axis of days
// whose labels stay readable, an energy axis that keeps its top label, and a legend that names
// the bands only while they fit.

#include <QStringList>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <cstddef>

namespace tessaran::tariff {

// More bars than this label every second, third... bar.
inline constexpr qsizetype kMostDayLabels = 24;
// More bands than this are named in the bars' tooltips, not in the legend.
inline constexpr std::size_t kMostLegendBands = 10;

// A category axis of `labels`, every nth shown where there are more than kMostDayLabels. Each
// bar keeps a category of its own: a category axis keeps one of each text, so a text met again
// (and each label left out, an empty category being dropped) gets invisible marks.
QBarCategoryAxis* dayAxis(const QStringList& labels);

// The kWh axis from 0 to a round value above `highest`. Call it once the series is attached:
// attaching sets the range to the series' own, whose top is no tick and so has no label.
void setEnergyRange(QValueAxis* axis, double highest);

// With more than kMostLegendBands bands the legend names none of them.
void fitBandLegend(QChart* chart, QAbstractBarSeries* series, std::size_t bands);

}  // namespace tessaran::tariff
