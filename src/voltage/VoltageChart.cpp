#include "voltage/VoltageChart.h"

#include <QPen>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "platform/Text.h"

namespace tessaran::voltage {

namespace {

// How far past the limits the volts axis reaches at most, so that one reading of 9999 or 0
// does not flatten every other day into a line.
constexpr double kReach = 40;
constexpr int kMostDayLabels = 16;
constexpr long long kMostVolts = 400;  // the histogram's

QLineSeries* line(const QString& name, const QColor& colour, Qt::PenStyle style, double width) {
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setStyle(style);
    pen.setWidthF(width);
    series->setPen(pen);
    return series;
}

}  // namespace

QChart* makeDayChart(const VoltageReport& report) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Each day's lowest, mean and highest reading"));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* lowest = line(QStringLiteral("Lowest"), kLowestColour, Qt::SolidLine, 1.5);
    auto* mean = line(QStringLiteral("Mean"), kMeanColour, Qt::SolidLine, 2.0);
    auto* highest = line(QStringLiteral("Highest"), kHighestColour, Qt::SolidLine, 1.5);
    const Limits& limits = report.limits;
    double bottom = limits.low;
    double top = limits.high;
    const auto days = static_cast<double>(report.days.size());
    for (std::size_t d = 0; d < report.days.size(); ++d) {
        const Day& day = report.days[d];
        if (day.readings == 0) {
            continue;  // no supply all day: nothing to draw
        }
        const auto x = static_cast<double>(d);
        lowest->append(x, day.lowest);
        mean->append(x, day.mean);
        highest->append(x, day.highest);
        bottom = std::min(bottom, day.lowest);
        top = std::max(top, day.highest);
    }
    const double left = -0.5;
    const double right = std::max(days - 0.5, 0.5);
    auto* low = line(QStringLiteral("Limits ") + toQString(rangeText(limits)), kLimitColour,
                     Qt::DashLine, 1.5);
    low->append(left, limits.low);
    low->append(right, limits.low);
    auto* high = line(QString(), kLimitColour, Qt::DashLine, 1.5);
    high->append(left, limits.high);
    high->append(right, limits.high);
    for (QLineSeries* series : {low, high, lowest, mean, highest}) {
        chart->addSeries(series);
    }
    // The unnamed second limit line is the first one's twin: no entry of its own.
    chart->legend()->markers(high).front()->setVisible(false);

    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(left, right);
    const std::size_t step =
        std::max<std::size_t>(1, (report.days.size() + kMostDayLabels - 1) / kMostDayLabels);
    // Days of more than one year name their year.
    std::optional<int> firstYear;
    bool years = false;
    for (const Day& day : report.days) {
        if (day.date) {
            firstYear = firstYear.value_or(day.date->year());
            years = years || day.date->year() != *firstYear;
        }
    }
    const QString dateForm = years ? QStringLiteral("dd MMM yy") : QStringLiteral("dd MMM");
    for (std::size_t d = 0; d < report.days.size(); d += step) {
        const Day& day = report.days[d];
        x->append(day.date ? day.date->toString(dateForm) : toQString(day.label),
                  static_cast<double>(d));
    }
    if (report.days.size() > 8) {
        x->setLabelsAngle(-90);
    }
    auto* volts = new QValueAxis;
    volts->setTitleText(QStringLiteral("Volts"));
    // Ticks on whole tens, a little room beyond the lowest and highest line.
    const double from = std::floor((std::max(bottom, limits.low - kReach) - 2) / 10) * 10;
    const double to = std::ceil((std::min(top, limits.high + kReach) + 2) / 10) * 10;
    volts->setRange(from, to);
    constexpr int kMostTicks = 21;
    const int ticks = static_cast<int>((to - from) / 10) + 1;
    if (ticks <= kMostTicks) {
        volts->setTickCount(ticks);
    } else {
        volts->applyNiceNumbers();  // limits of one's own far apart
    }
    volts->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(volts, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(volts);
    }
    return chart;
}

QChart* makeHistogramChart(const VoltageReport& report) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Readings per whole volt"));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Every volt from the lowest to the highest reading, within reach of the limits; readings
    // beyond that reach (a 9999, a failing supply) are counted at the ends.
    const Limits& limits = report.limits;
    long long first = static_cast<long long>(std::floor(limits.low));
    long long last = static_cast<long long>(std::floor(limits.high));
    for (const HistogramBar& bar : report.histogram) {
        first = std::min(first, bar.volts);
        last = std::max(last, bar.volts);
    }
    first = std::max(first, static_cast<long long>(limits.low - kReach));
    last = std::min(last, static_cast<long long>(limits.high + kReach));
    // Limits of one's own far apart: the volts around the readings.
    if (!report.histogram.empty() && last - first >= kMostVolts) {
        first = std::max(first, report.histogram.front().volts - 10);
        last = std::min(last, first + kMostVolts - 1);
    }
    std::vector<double> counts(static_cast<std::size_t>(last - first + 1), 0.0);
    for (const HistogramBar& bar : report.histogram) {
        const long long at = std::clamp(bar.volts, first, last);
        counts[static_cast<std::size_t>(at - first)] += static_cast<double>(bar.readings);
    }
    // Each volt a bar from v to v + 1, drawn as the steps of an area: those within the limits
    // in one colour, those outside in another.
    auto* withinTop = new QLineSeries;
    auto* outsideTop = new QLineSeries;
    double highest = 0;
    for (long long v = first; v <= last; ++v) {
        const double count = counts[static_cast<std::size_t>(v - first)];
        const auto x = static_cast<double>(v);
        const bool in = x >= limits.low && x <= limits.high;
        for (QLineSeries* top : {withinTop, outsideTop}) {
            const double height = (top == withinTop) == in ? count : 0.0;
            top->append(x, 0);
            top->append(x, height);
            top->append(x + 1, height);
            top->append(x + 1, 0);
        }
        highest = std::max(highest, count);
    }
    auto* within = new QAreaSeries(withinTop);
    within->setName(QStringLiteral("Within the limits"));
    within->setColor(kLowestColour);
    within->setBorderColor(kLowestColour.darker(130));
    auto* outside = new QAreaSeries(outsideTop);
    outside->setName(QStringLiteral("Outside"));
    outside->setColor(kHighestColour);
    outside->setBorderColor(kHighestColour.darker(130));
    chart->addSeries(within);
    chart->addSeries(outside);
    auto* volts = new QValueAxis;
    volts->setTitleText(QStringLiteral("Volts"));
    volts->setRange(static_cast<double>(first), static_cast<double>(last + 1));
    volts->setTickType(QValueAxis::TicksDynamic);
    volts->setTickAnchor(0);
    volts->setTickInterval(last - first > 60 ? 10 : 5);
    volts->setLabelFormat(QStringLiteral("%.0f"));
    auto* readings = new QValueAxis;
    readings->setTitleText(QStringLiteral("Readings"));
    readings->setRange(0, std::max(highest * 1.05, 1.0));
    readings->applyNiceNumbers();
    readings->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(volts, Qt::AlignBottom);
    chart->addAxis(readings, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(volts);
        series->attachAxis(readings);
    }
    return chart;
}

}  // namespace tessaran::voltage
