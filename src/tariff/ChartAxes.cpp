#include "tariff/ChartAxes.h"

#include <QFontMetrics>
#include <QSet>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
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

namespace {

// Every how many days a label goes, so that none is cut: at most kMostDayLabels, each with
// room for the widest across a chart `width` wide.
qsizetype labelEvery(const QStringList& labels, int width, const QFont& font) {
    // The plot leaves out the energy axis with its labels and title, and the chart's margins.
    constexpr int kBesidePlot = 110;
    constexpr int kGap = 12;  // between two labels, and what the axis keeps beside each
    const qsizetype most = (labels.size() + kMostDayLabels - 1) / kMostDayLabels;
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& label : labels) {
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    const qsizetype plot = std::max(width - kBesidePlot, 1);
    const qsizetype fitting = (labels.size() * (widest + kGap) + plot - 1) / plot;
    return std::max<qsizetype>({1, most, fitting});
}

}  // namespace

namespace {

// A text of its own for each place: zero-width marks make a text met again another one.
QString unique(QString label, QSet<QString>& seen) {
    while (seen.contains(label)) {
        label += QChar(0x200B);  // zero width
    }
    seen.insert(label);
    return label;
}

// A bar a day, each labelled: a category a bar.
QBarCategoryAxis* barAxis(const QStringList& labels) {
    QStringList shown;
    shown.reserve(labels.size());
    QSet<QString> seen;
    for (const QString& label : labels) {
        shown << unique(label, seen);
    }
    auto* axis = new QBarCategoryAxis;
    // All at once: one at a time, the axis works out its range again after each.
    axis->append(shown);
    return axis;
}

// Several bars a day, or days left unlabelled: bar k stands at k, and each label has the room
// of the days up to the next one labelled, centred under its own day.
QCategoryAxis* groupAxis(const QStringList& labels, qsizetype every, std::size_t perDay) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    const double group = static_cast<double>(perDay);
    const double last = static_cast<double>(labels.size()) * group - 0.5;
    // The middle of day i's bars, leaving out its empty place.
    const double bars = perDay > 1 ? group - 1.0 : 1.0;
    const auto middle = [&](qsizetype i) {
        return static_cast<double>(i) * group + (bars - 1.0) / 2.0;
    };
    axis->setStartValue(-0.5);
    QSet<QString> seen;
    for (qsizetype i = 0; i < labels.size(); i += every) {
        const double end = i + every < labels.size() ? (middle(i) + middle(i + every)) / 2.0 : last;
        axis->append(unique(labels[i], seen), end);
    }
    axis->setRange(-0.5, last);
    axis->setGridLineVisible(false);
    return axis;
}

constexpr const char* kDayLabels = "tessaranDayLabels";
constexpr const char* kPerDay = "tessaranPerDay";
constexpr const char* kEvery = "tessaranEvery";

// Makes the axis of days again when the view it is shown in gets another width.
class DayLabelsFitter : public QObject {
  public:
    explicit DayLabelsFitter(QChartView* view) : QObject(view), view_(view) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Resize && view_->chart() != nullptr) {
            refit(*view_->chart(), view_->width());
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static void refit(QChart& chart, int width) {
        const QList<QAbstractAxis*> axes = chart.axes(Qt::Horizontal);
        if (axes.isEmpty() || !axes.front()->property(kDayLabels).isValid()) {
            return;
        }
        QAbstractAxis* old = axes.front();
        const QStringList labels = old->property(kDayLabels).toStringList();
        const auto perDay = static_cast<std::size_t>(old->property(kPerDay).toULongLong());
        QAbstractAxis* axis = dayAxis(labels, perDay, width);
        if (axis->property(kEvery) == old->property(kEvery)) {
            delete axis;  // the same labels in the same places
            return;
        }
        axis->setTitleText(old->titleText());
        const QList<QAbstractSeries*> series = chart.series();
        chart.removeAxis(old);
        delete old;
        chart.addAxis(axis, Qt::AlignBottom);
        for (QAbstractSeries* each : series) {
            each->attachAxis(axis);
        }
    }

    QChartView* view_;
};

}  // namespace

QAbstractAxis* dayAxis(const QStringList& labels, std::size_t perDay, int width) {
    const qsizetype every = labelEvery(labels, width, QBarCategoryAxis().labelsFont());
    // A category axis cuts each label to the width of its one bar.
    QAbstractAxis* axis = perDay > 1 || every > 1
                              ? static_cast<QAbstractAxis*>(groupAxis(labels, every, perDay))
                              : static_cast<QAbstractAxis*>(barAxis(labels));
    axis->setProperty(kDayLabels, labels);
    axis->setProperty(kPerDay, static_cast<qulonglong>(perDay));
    axis->setProperty(kEvery, static_cast<qlonglong>(every));
    return axis;
}

void keepDayLabelsFitting(QChartView* view) {
    view->installEventFilter(new DayLabelsFitter(view));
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
