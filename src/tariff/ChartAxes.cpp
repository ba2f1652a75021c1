#include "tariff/ChartAxes.h"

#include <QSet>
#include <QtCharts/QBarSet>
#include <QtCharts/QLegendMarker>
#include <algorithm>

#include "tariff/TariffChooser.h"

namespace tessaran::tariff {

std::size_t barsPerDay(std::size_t tariffs) {
    return tariffs > 1 ? tariffs + 1 : 1;
}

int dayOfBar(int bar, std::size_t tariffs) {
    return bar / static_cast<int>(barsPerDay(tariffs));
}

QBarCategoryAxis* dayAxis(const QStringList& labels, std::size_t perDay) {
    const qsizetype every =
        std::max<qsizetype>(1, (labels.size() + kMostDayLabels - 1) / kMostDayLabels);
    // A day of several bars is labelled under its middle one (of those not left empty).
    const auto labelled = static_cast<qsizetype>(perDay > 1 ? (perDay - 2) / 2 : 0);
    QStringList shown;
    shown.reserve(labels.size() * static_cast<qsizetype>(perDay));
    QSet<QString> seen;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        for (qsizetype b = 0; b < static_cast<qsizetype>(perDay); ++b) {
            QString label = i % every == 0 && b == labelled ? labels[i] : QString(QChar(0x200B));
            while (seen.contains(label)) {
                label += QChar(0x200B);  // zero width
            }
            seen.insert(label);
            shown << label;
        }
    }
    auto* axis = new QBarCategoryAxis;
    // All at once: one at a time, the axis works out its range again after each.
    axis->append(shown);
    if (labels.size() > 10) {
        axis->setLabelsAngle(-90);
    }
    return axis;
}

namespace {

QBarSet* barSet(const QString& label, const QColor& colour) {
    auto* set = new QBarSet(label);
    set->setColor(colour);
    set->setBorderColor(colour.darker(130));
    return set;
}

}  // namespace

QStackedBarSeries* tariffSeries(const std::vector<TariffBars>& tariffs,
                                const std::vector<double>& undated, double& highest) {
    const std::size_t count = tariffs.size();
    const std::size_t perDay = barsPerDay(count);
    std::size_t days = undated.size();
    for (const TariffBars& tariff : tariffs) {
        days = std::max(days, tariff.kWh.size());
    }
    std::vector<double> stacks(days * perDay, 0.0);
    auto* series = new QStackedBarSeries;
    std::size_t colour = 0;
    for (std::size_t t = 0; t < count; ++t) {
        const TariffBars& tariff = tariffs[t];
        for (qsizetype b = 0; b < tariff.bands.size(); ++b) {
            QBarSet* set = barSet(
                count > 1 ? tariff.name + QStringLiteral(": ") + tariff.bands[b] : tariff.bands[b],
                bandColour(colour++));
            QList<qreal> values(static_cast<qsizetype>(days * perDay), 0.0);
            for (std::size_t d = 0; d < tariff.kWh.size(); ++d) {
                const std::vector<double>& day = tariff.kWh[d];
                const double kWh = static_cast<std::size_t>(b) < day.size()
                                       ? day[static_cast<std::size_t>(b)]
                                       : 0.0;
                values[static_cast<qsizetype>(d * perDay + t)] = kWh;
                stacks[d * perDay + t] += kWh;
            }
            set->append(values);
            series->append(set);
        }
    }
    if (std::any_of(undated.begin(), undated.end(), [](double kWh) { return kWh != 0.0; })) {
        QBarSet* set = barSet(QString::fromLatin1(kNoClockTimeSet), kNoBandColour);
        QList<qreal> values(static_cast<qsizetype>(days * perDay), 0.0);
        for (std::size_t d = 0; d < undated.size(); ++d) {
            for (std::size_t t = 0; t < std::max<std::size_t>(count, 1); ++t) {
                values[static_cast<qsizetype>(d * perDay + t)] = undated[d];
                stacks[d * perDay + t] += undated[d];
            }
        }
        set->append(values);
        series->append(set);
    }
    if (perDay > 1) {
        series->setBarWidth(0.9);  // a day's bars close together, the empty place between days
    }
    for (const double stack : stacks) {
        highest = std::max(highest, stack);
    }
    return series;
}

void setEnergyRange(QValueAxis* axis, double highest) {
    axis->setRange(0.0, std::max(highest * 1.05, 0.001));
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.3g"));
}

void fitBandLegend(QChart* chart, QAbstractBarSeries* series, std::size_t bands) {
    if (bands <= kMostLegendBands) {
        return;
    }
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        marker->setVisible(false);
    }
}

}  // namespace tessaran::tariff
