/*
 * Draws the bars of a report with Qt Charts. makeChart builds one of two series, the two channels
 * side by side or, under tariffs, stacks of bands, and then gives either the same pair of axes.
 * Bars and labels are both read from report.chart in order, so a bar and its label match by
 * position alone. The new chart is handed to the caller, while the series and axes added to it
 * belong to the chart.
 */
#include "report/ReportChart.h"

#include <QSet>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "platform/Text.h"
#include "tariff/ChartAxes.h"

namespace tessaran::report {

namespace {

QBarSet* channelBars(const DayReport& report, std::size_t channel, const QColor& colour) {
    auto* bars = new QBarSet(QStringLiteral("Channel %1").arg(channel + 1));
    bars->setColor(colour);
    bars->setBorderColor(colour.darker(130));
    // Partial days are "selected": the one per-bar colour a bar set has.
    bars->setSelectedColor(colour.lighter(170));
    // Each day appends a value, even one of zero, so the bar's index in the set equals the day's
    // index in the chart. Selecting the partial bars by that index relies on it.
    for (std::size_t d = 0; d < report.chart.size(); ++d) {
        bars->append(report.chart[d].kWh[channel]);
        if (report.chart[d].partial) {
            bars->selectBar(static_cast<int>(d));
        }
    }
    return bars;
}

// A single channel's bar is the tallest thing drawn here, as the channels stand side by side and
// are not stacked. An empty chart gives 0.
double highestKWh(const DayReport& report) {
    double highest = 0.0;
    for (const ChartDay& day : report.chart) {
        highest = std::max({highest, day.kWh[0], day.kWh[1]});
    }
    return highest;
}

// The chart under tariffs: each day's energy of both channels stacked by band, a bar a tariff.
QAbstractBarSeries* bandSeries(const DayReport& report, double& highest) {
    // Needs report.tariff to be set; makeChart calls it only then.
    const std::vector<PricedTariff>& priced = report.tariff->tariffs;
    std::vector<tariff::TariffBars> tariffs(priced.size());
    std::vector<double> undated;
    for (std::size_t t = 0; t < priced.size(); ++t) {
        tariffs[t].name = toQString(priced[t].name);
        for (const std::string& band : priced[t].bands) {
            tariffs[t].bands << toQString(band);
        }
    }
    for (const ChartDay& day : report.chart) {
        for (std::size_t t = 0; t < priced.size(); ++t) {
            // A day without figures for a tariff still adds an empty list, so that each tariff has
            // one entry for each bar and later days do not slide to the left.
            tariffs[t].kWh.push_back(t < day.tariffKWh.size() ? day.tariffKWh[t]
                                                              : std::vector<double>{});
        }
        undated.push_back(day.undatedKWh);
    }
    return tariff::tariffSeries(tariffs, undated, highest);
}

// Bands are counted tariff by tariff, so a name used by two tariffs counts twice: tariffs of 2 and
// 3 bands give 5.
std::size_t bandCount(const TariffLines& tariff) {
    std::size_t bands = 0;
    for (const PricedTariff& priced : tariff.tariffs) {
        bands += priced.bands.size();
    }
    return bands;
}

}  // namespace

QChart* makeChart(const DayReport& report, int width) {
    auto* chart = new QChart;
    const QString per =
        QStringLiteral("Energy per ") + QString::fromLatin1(display::spanName(report.chartSpan));
    const QString pale = report.chartSpan == display::BarSpan::Day
                             ? QStringLiteral(" (pale bars: days the record covers only in part)")
                             : QStringLiteral(" (pale bars: the record covers them only in part)");
    chart->setTitle(report.tariff
                        ? per + QStringLiteral(" of both channels, by band of ") +
                              toQString(report.tariff->names())
                        : per + QStringLiteral(" at ") + toQString(report.priceText) + pale);
    // A page paints the chart soon after it is built, when animated bars could still be growing.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    QAbstractBarSeries* series = nullptr;
    double highest = 0.0;
    if (report.tariff) {
        series = bandSeries(report, highest);
    } else {
        auto* channels = new QBarSeries;
        channels->append(channelBars(report, 0, kChannel1Colour));
        channels->append(channelBars(report, 1, kChannel2Colour));
        series = channels;
    }
    // Qt attaches an axis only to a series of the same chart, so the series goes in first, and
    // below each axis is added before it is attached.
    chart->addSeries(series);

    // The labels go in at once: one at a time, the axis works out its range again after each,
    // which a report of years of days (a hostile file's) makes a wait of seconds. A label met
    // again (a week whose days lie both sides of undated records) keeps a bar of its own.
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(report.chart.size()));
    for (const ChartDay& day : report.chart) {
        labels << toQString(day.label);
    }
    QAbstractAxis* days = tariff::dayAxis(
        labels, report.tariff ? tariff::barsPerDay(report.tariff->tariffs.size()) : 1, width);
    switch (report.chartSpan) {
        case display::BarSpan::Day:
            days->setTitleText(report.allDated ? QStringLiteral("Date") : QStringLiteral("Day"));
            break;
        case display::BarSpan::Week:
            days->setTitleText(QStringLiteral("Week"));
            break;
        case display::BarSpan::Month:
            days->setTitleText(QStringLiteral("Month"));
            break;
    }
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);

    auto* energy = new QValueAxis;
    energy->setTitleText(QStringLiteral("kWh"));
    chart->addAxis(energy, Qt::AlignLeft);
    series->attachAxis(energy);
    // Stacked bars reach higher than a single channel's, so under tariffs the top of the axis
    // comes from the value bandSeries passed on.
    tariff::setEnergyRange(energy, report.tariff ? highest : highestKWh(report));
    if (report.tariff) {
        tariff::fitBandLegend(chart, series, bandCount(*report.tariff));
    }
    return chart;
}

}  // namespace tessaran::report
