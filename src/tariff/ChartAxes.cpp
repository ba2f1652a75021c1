#include "tariff/ChartAxes.h"

#include <QSet>
#include <QtCharts/QLegendMarker>
#include <algorithm>

namespace tessaran::tariff {

QBarCategoryAxis* dayAxis(const QStringList& labels) {
    const qsizetype every =
        std::max<qsizetype>(1, (labels.size() + kMostDayLabels - 1) / kMostDayLabels);
    QStringList shown;
    shown.reserve(labels.size());
    QSet<QString> seen;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QString label = i % every == 0 ? labels[i] : QString(QChar(0x200B));
        while (seen.contains(label)) {
            label += QChar(0x200B);  // zero width
        }
        seen.insert(label);
        shown << label;
    }
    auto* axis = new QBarCategoryAxis;
    // All at once: one at a time, the axis works out its range again after each.
    axis->append(shown);
    if (labels.size() > 10) {
        axis->setLabelsAngle(-90);
    }
    return axis;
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
