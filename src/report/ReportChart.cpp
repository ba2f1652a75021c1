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
#include "tariff/TariffChooser.h"

namespace tessaran::report {

namespace {

QBarSet* channelBars(const DayReport& report, std::size_t channel, const QColor& colour) {
    auto* bars = new QBarSet(QStringLiteral("Channel %1").arg(channel + 1));
    bars->setColor(colour);
    bars->setBorderColor(colour.darker(130));
    // Partial days are "selected": the one per-bar colour a bar set has.
    bars->setSelectedColor(colour.lighter(170));
    for (std::size_t d = 0; d < report.chart.size(); ++d) {
        bars->append(report.chart[d].kWh[channel]);
        if (report.chart[d].partial) {
            bars->selectBar(static_cast<int>(d));
        }
    }
    return bars;
}

double highestKWh(const DayReport& report) {
    double highest = 0.0;
    for (const ChartDay& day : report.chart) {
        highest = std::max({highest, day.kWh[0], day.kWh[1]});
    }
    return highest;
}

// The chart under a tariff: each day's energy of both channels, stacked by band.
QAbstractBarSeries* bandSeries(const DayReport& report) {
    auto* series = new QStackedBarSeries;
    const TariffLines& tariff = *report.tariff;
    const std::size_t sets = tariff.bands.size() + 1;
    for (std::size_t b = 0; b < sets; ++b) {
        const bool undated = b == tariff.bands.size();
        auto* bars = new QBarSet(undated ? QStringLiteral("No clock time (logger's price)")
                                         : toQString(tariff.bands[b]));
        const QColor colour = undated ? tariff::kNoBandColour : tariff::bandColour(b);
        bars->setColor(colour);
        bars->setBorderColor(colour.darker(130));
        double sum = 0.0;
        for (const ChartDay& day : report.chart) {
            const double kWh = b < day.bandKWh.size() ? day.bandKWh[b] : 0.0;
            bars->append(kWh);
            sum += kWh;
        }
        if (undated && sum == 0.0) {
            delete bars;
            continue;
        }
        series->append(bars);
    }
    return series;
}

double highestStack(const DayReport& report) {
    double highest = 0.0;
    for (const ChartDay& day : report.chart) {
        double stack = 0.0;
        for (const double kWh : day.bandKWh) {
            stack += kWh;
        }
        highest = std::max(highest, stack);
    }
    return highest;
}

}  // namespace

QChart* makeChart(const DayReport& report) {
    auto* chart = new QChart;
    const QString per =
        QStringLiteral("Energy per ") + QString::fromLatin1(display::spanName(report.chartSpan));
    const QString pale = report.chartSpan == display::BarSpan::Day
                             ? QStringLiteral(" (pale bars: days the record covers only in part)")
                             : QStringLiteral(" (pale bars: the record covers them only in part)");
    chart->setTitle(report.tariff
                        ? per + QStringLiteral(" of both channels, by band of ") +
                              toQString(report.tariff->name)
                        : per + QStringLiteral(" at ") + toQString(report.priceText) + pale);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    QAbstractBarSeries* series = nullptr;
    if (report.tariff) {
        series = bandSeries(report);
    } else {
        auto* channels = new QBarSeries;
        channels->append(channelBars(report, 0, kChannel1Colour));
        channels->append(channelBars(report, 1, kChannel2Colour));
        series = channels;
    }
    chart->addSeries(series);

    // The labels go in at once: one at a time, the axis works out its range again after each,
    // which a report of years of days (a hostile file's) makes a wait of seconds. A label met
    // again (a week whose days lie both sides of undated records) keeps a bar of its own.
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(report.chart.size()));
    for (const ChartDay& day : report.chart) {
        labels << toQString(day.label);
    }
    QBarCategoryAxis* days = tariff::dayAxis(labels);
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
    tariff::setEnergyRange(energy, report.tariff ? highestStack(report) : highestKWh(report));
    if (report.tariff) {
        tariff::fitBandLegend(chart, series, report.tariff->bands.size());
    }
    return chart;
}

}  // namespace tessaran::report
