#pragma once
// What the day-by-day report's chart and the history window's chart share: an axis of days
// whose labels stay readable, an energy axis that keeps its top label, the bars of several
// tariffs side by side, each stacked by its bands, and a legend that names the bands only
// while they fit.

#include <QStringList>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <cstddef>
#include <vector>

namespace tessaran::tariff {

// More bars than this label every second, third... bar.
inline constexpr qsizetype kMostDayLabels = 24;
// More bands than this are named in the bars' tooltips, not in the legend.
inline constexpr std::size_t kMostLegendBands = 10;

// The bars of each day under several tariffs: one bar a tariff, side by side, and an empty
// place before the next day (none for a single tariff).
std::size_t barsPerDay(std::size_t tariffs);
// The day (from 0) bar `bar` of such a chart belongs to.
int dayOfBar(int bar, std::size_t tariffs);

// The axis of `labels`, one a day, each day `perDay` bars wide, every nth day labelled where
// there are more than kMostDayLabels or where they would not fit across a chart `width`
// pixels wide (upright, a short chart would cut them to "…"). A bar a day, each labelled: a
// category axis on which each bar keeps a category of its own (it keeps one of each text, so a
// text met again gets invisible marks). Otherwise an axis of values on which bar k stands at
// k and each label has the room of its days (a category axis cuts a label to the width of one
// bar).
QAbstractAxis* dayAxis(const QStringList& labels, std::size_t perDay, int width);
// Keeps the labels of such an axis fitting as `view` is made wider or narrower.
void keepDayLabelsFitting(QChartView* view);

// One tariff's bars: each day's kWh of both channels in each of its bands.
struct TariffBars {
    QString name;
    QStringList bands;
    std::vector<std::vector<double>> kWh;  // a day, then a band
};
inline constexpr const char* kNoClockTimeSet = "No clock time (logger's price)";
// The days' bars under `tariffs`, each band of each tariff a set of its own colour (named
// "Tariff: band" where there are several tariffs). `undated`, per day, is the energy of no
// clock time, which no band prices: grey, in every tariff's bar, left out where it is all 0.
// `highest` becomes the highest stack.
QStackedBarSeries* tariffSeries(const std::vector<TariffBars>& tariffs,
                                const std::vector<double>& undated, double& highest);

// The kWh axis from 0 to a round value above `highest`. Call it once the series is attached:
// attaching sets the range to the series' own, whose top is no tick and so has no label.
void setEnergyRange(QValueAxis* axis, double highest);

// With more than kMostLegendBands bands the legend names none of them.
void fitBandLegend(QChart* chart, QAbstractBarSeries* series, std::size_t bands);

}  // namespace tessaran::tariff
