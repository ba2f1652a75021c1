// The report's chart against its table: a bar for each row, in its order, with its values.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/Text.h"
#include "report/ReportChart.h"
#include "report/ReportFixtures.h"
#include "report/TariffReport.h"

namespace tessaran::report {
namespace {

// Night 10.00p a kWh until noon, day 20.00p after.
constexpr const char* kDayAndNight = R"({"name": "Day and night", "periods": [{"from": "2026-01-01",
    "rates": [{"name": "night", "from": "00:00", "to": "12:00", "per_kwh": 1000},
              {"name": "day", "from": "12:00", "to": "00:00", "per_kwh": 2000}]}]})";

qint64 at(int day, int hour) {
    return QDateTime(QDate(2026, 10, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// The sum of a bar over every set of the chart's series.
double barTotal(QChart& chart, int bar) {
    double total = 0.0;
    for (QAbstractSeries* series : chart.series()) {
        for (QBarSet* set : static_cast<QAbstractBarSeries*>(series)->barSets()) {
            total += set->at(bar);
        }
    }
    return total;
}

double set(QChart& chart, const QString& label, int bar) {
    for (QBarSet* set : static_cast<QAbstractBarSeries*>(chart.series().at(0))->barSets()) {
        if (set->label() == label) {
            return set->at(bar);
        }
    }
    return -1.0;
}

// 1000.5 W on channel 1. A restart on 30 October leaves 30 undated records between its parts:
// 10:00-10:59 (records 0-59), then records 90-209 from 23:00 to 00:59 on 31 October.
TEST(ReportChart, ABarForEachRowOfTheTableWithARestartInsideADay) {
    const testing::LocalTimeZone zone(testing::kLondon);
    const std::string line = testing::steadyLine(210);
    const datafile::ClockTime clock =
        datafile::ClockTime::ofRuns(210, {{0, 60, at(30, 10)}, {90, 120, at(30, 23)}});
    testing::ReportCase input = testing::reportInput("Archive: Tessaran", line);
    input.input.clock = &clock;

    for (const bool underTariff : {false, true}) {
        SCOPED_TRACE(underTariff);
        DayReport report = buildReport(input);
        if (underTariff) {
            addTariffs(report, input,
                       {{{tariff::parseTariff(kDayAndNight), "dn.json"}}, std::nullopt});
        }
        fitChart(report);
        const std::unique_ptr<QChart> chart(makeChart(report, 1000));
        auto* days = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
        EXPECT_EQ(days->categories(), (QStringList{"30 Oct", "Day 2", "31 Oct"}));
        const std::vector<std::string> labels{"2026-10-30 (partial)", "Day 2 (partial)",
                                              "2026-10-31 (partial)"};
        ASSERT_EQ(report.rows.size(), labels.size() + 1);
        for (std::size_t d = 0; d < labels.size(); ++d) {
            const std::vector<std::string>& row = report.rows[d];
            EXPECT_EQ(row[0], labels[d]);
            double kWh = QString::fromStdString(row[2]).toDouble() +
                         QString::fromStdString(row[6]).toDouble();
            if (underTariff && report.rows[d][0] != labels[1]) {
                // A dated day's bars are its bands, each cut to whole watt-hours on its own.
                const std::vector<std::string>& bands = report.tariff->rows[d];
                kWh = QString::fromStdString(bands[1]).toDouble() +
                      QString::fromStdString(bands[2]).toDouble();
            }
            EXPECT_NEAR(barTotal(*chart, static_cast<int>(d)), kWh, 1e-9) << d;
        }
        EXPECT_EQ(report.rows[0][2], "2.001");  // 120 records cut once, not 1.000 + 1.000
        if (underTariff) {
            // Each dated day by its bands, the undated records apart, none counted twice.
            const QString noClock = QStringLiteral("No clock time (logger's price)");
            const struct {
                double night, day, undated;
            } bars[] = {{1.0, 1.0, 0.0}, {0.0, 0.0, 0.5}, {1.0, 0.0, 0.0}};
            for (int d = 0; d < 3; ++d) {
                EXPECT_DOUBLE_EQ(set(*chart, "night", d), bars[d].night) << d;
                EXPECT_DOUBLE_EQ(set(*chart, "day", d), bars[d].day) << d;
                EXPECT_DOUBLE_EQ(set(*chart, noClock, d), bars[d].undated) << d;
            }
        }
    }
}

// Forty days of bars label every nth one, each label with the room of its days; the energy
// axis ends on a tick above the highest bar, so its top has a label.
TEST(ReportChart, ALongChartLabelsEveryNthBarAndItsAxisEndsOnATick) {
    const std::string line = testing::steadyLine(40 * 1440);
    const testing::ReportCase input = testing::reportInput("C:\\LOAD.TXT", line);
    DayReport report = buildReport(input);
    fitChart(report);
    const std::unique_ptr<QChart> chart(makeChart(report, 1000));
    // Every nth day is labelled, each label with the room of its days around its own day's bar,
    // room enough for its text across a chart 1000 pixels wide.
    auto* days = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).at(0));
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(static_cast<QAbstractBarSeries*>(chart->series().at(0))->barSets()[0]->count(), 40);
    const QStringList labels = days->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_LE(labels.size(), 24);
    const qsizetype every = (40 + labels.size() - 1) / labels.size();
    const double perBar = (1000.0 - 110.0) / 40.0;  // pixels, beside the energy axis
    for (qsizetype k = 0; k < labels.size(); ++k) {
        EXPECT_EQ(labels[k], QStringLiteral("Day %1").arg(every * k + 1)) << k;
        const auto bar = static_cast<double>(every * k);
        const double start = days->startValue(labels[k]);
        const double end = days->endValue(labels[k]);
        EXPECT_LT(start, bar) << k;
        EXPECT_GT(end, bar) << k;
        EXPECT_GE((end - start) * perBar,
                  QFontMetrics(days->labelsFont()).horizontalAdvance(labels[k]))
            << k;
    }
    auto* energy = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
    EXPECT_EQ(energy->min(), 0.0);
    EXPECT_GE(energy->max(), 24.012);  // 1000.5 W all day
    const double step = (energy->max() - energy->min()) / (energy->tickCount() - 1);
    EXPECT_NEAR(std::remainder(energy->max(), step), 0.0, 1e-9);
    EXPECT_LE(energy->max(), 2 * 24.012);
}

}  // namespace
}  // namespace tessaran::report
