// The history window's days under a tariff: the core's costs, bars and comparison, and the
// window's chooser over an archive of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QStackedBarSeries>
#include <fstream>

#include "archive/ArchiveFixture.h"
#include "cli/Program.h"
#include "display/Fixtures.h"
#include "history/ArchiveFigures.h"
#include "history/DailyDownloads.h"
#include "history/HistoryTariff.h"
#include "history/HistoryWindow.h"
#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
#include "report/HalfHourTariff.h"
#include "support/TimeZone.h"
#include "support/WorkFolder.h"

namespace tessaran::history {
namespace {

// 60p a day and 10.00p a kWh, no tax.
constexpr const char* kFlat = R"({"name": "Flat", "periods": [{"from": "2026-01-01",
    "standing_charge_per_day": 6000,
    "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})";

// 250 V with 4 A and 2 A (1000 W and 500 W), 30 September 23:00 to 1 October 00:59.
std::string twoHours() {
    return testing::dataLine(120, [](std::size_t k) {
        return datafile::SampleRecord{k == 0 ? 1 : 0, 250, 400, 200};
    });
}

// Each day: 1000 Wh + 500 Wh at 10.00p and the 60p charge, 7500; at the logger's 15.00p,
// 1500 + 750.
TEST(HistoryTariff, EachDaysCostTheBarsByBandAndTheComparison) {
    const testing::LocalTimeZone zone(testing::kLondon);
    archive::Stretch history;
    const qint64 start = QDateTime(QDate(2026, 9, 30), QTime(23, 0)).toMSecsSinceEpoch();
    const datafile::Records records(twoHours());
    for (std::size_t k = 0; k < records.size(); ++k) {
        history.records.push_back(
            {{k == 0 ? 1 : 0, 250, 400, 200}, start + static_cast<qint64>(k) * 60'000, 1, 1500});
    }
    const HistoryTariffs tariffs({tariff::parseTariff(kFlat)}, std::nullopt, history);
    ASSERT_EQ(tariffs.tariffs().size(), 1u);
    const HistoryTariff& under = tariffs.tariffs()[0];
    EXPECT_EQ(under.name(), "Flat");
    EXPECT_EQ(under.dayCost(QDate(2026, 9, 30)), 7500);
    EXPECT_EQ(under.dayCost(QDate(2026, 10, 1)), 7500);
    EXPECT_EQ(under.dayCost(QDate(2026, 10, 2)), std::nullopt);

    const std::vector<MonthRow> months = monthRows(history::summarizeStretch(history));
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(under.monthCost(months[0]), 7500);
    const std::vector<DayRow> days{months[1].days[0], months[0].days[0]};
    const Chart chart = chartOf(days);
    EXPECT_EQ(under.barBands(chart, days), (std::vector<std::vector<double>>{{1.5}, {1.5}}));
    EXPECT_EQ(tariffs.comparison(days, testing::kPound),
              "Flat would have cost \xA3"
              "1.50:00, the logger's price \xA3"
              "0.45:00: the logger's price is \xA3"
              "1.05:00 cheaper over these 2 days");
}

class HistoryUnderTariff : public testing::ArchiveFixture {};

TEST_F(HistoryUnderTariff, TheChosenTariffAddsItsCostsTheBandsAndTheComparison) {
    if (testing::onPostgres()) {
        GTEST_SKIP() << "the window is the same on either engine";
    }
    const testing::LocalTimeZone zone(testing::kLondon);
    testing::WorkFolder work;
    work.write("flat.json", kFlat);
    const QString location = freshLocation();
    archive::Archive(location).import("Logger",
                                      {"Tessaran 01Oct26 01-00-00.txt", 1500, twoHours()});

    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    HistoryWindow window(
        dialogs, documents,
        {[] { return std::string("\xA3"); }, [](const StretchChoice&) {}, [] { return QString(); }},
        location);
    window.refresh();
    const auto column = static_cast<int>(columnTitles().size());
    EXPECT_EQ(window.Days->columnCount(), column);
    EXPECT_TRUE(window.Comparison->isHidden());

    window.TariffButton->add(work.pathOf("flat.json"));
    ASSERT_EQ(window.Days->columnCount(), column + 1);
    EXPECT_EQ(window.Days->headerItem()->text(column), "Under Flat");
    QTreeWidgetItem* october = window.Days->topLevelItem(0);
    EXPECT_EQ(october->text(column), QString::fromUtf8("£0.75:00"));
    EXPECT_EQ(window.dayItem(QDate(2026, 9, 30))->text(column), QString::fromUtf8("£0.75:00"));
    EXPECT_FALSE(window.Comparison->isHidden());
    EXPECT_EQ(window.Comparison->text(),
              QString::fromUtf8("Flat would have cost £1.50:00, the logger's price £0.45:00: the "
                                "logger's price is £1.05:00 cheaper over these 2 days"));
    EXPECT_NE(qobject_cast<QStackedBarSeries*>(window.Chart->chart()->series().at(0)), nullptr);
    EXPECT_EQ(work.read("TessaranTariffs.txt"), toCp1252(work.pathOf("flat.json")) + "\r\n");

    window.TariffButton->chooseNone();
    EXPECT_EQ(window.Days->columnCount(), column);
    EXPECT_TRUE(window.Comparison->isHidden());
}

// Night 13.50p a kWh from 00:30 to 07:30, day 27.03p, 5 % tax.
constexpr const char* kNightAndDay = R"({ "name": "Night and day",
  "periods": [ { "from": "2026-01-01", "tax_percent": 5,
      "rates": [ { "name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1350 },
                 { "name": "day",   "from": "07:30", "to": "00:30", "per_kwh": 2703 } ] } ] })";

// An archive of three weeks of daily downloads from 12 October 2026 (the clocks go back on
// the 25th), with its restart on the 17th.
class DailyHistory : public testing::ArchiveFixture {
  protected:
    DailyHistory() {
        work.write("flat.json", kFlat);
        work.write("nd.json", kNightAndDay);
        archive::Archive archive(location);
        for (const archive::DataFileContent& download :
             testing::dailyDownloads(QDate(2026, 10, 12), 21)) {
            archive.import("Logger", download);
        }
    }

    const testing::LocalTimeZone zone{testing::kLondon};
    testing::WorkFolder work;
    const QString location = freshLocation();
    testing::ScriptedDialogs dialogs;
    testing::ScriptedDocumentDialogs documents;
    HistoryWindow window{dialogs, documents,
                         HistoryWindow::Host{[] { return std::string("\xA3"); },
                                             [](const StretchChoice&) {}, [] { return QString(); }},
                         location};
};

// Two tariffs, channel 2 under the flat one: each day's cost is the one `tessaran archive
// summary` gives for the same archive, and the comparison over days chosen is its comparison
// over those days.
TEST_F(DailyHistory, SeveralTariffsCostWhatTheArchiveSummarySays) {
    if (testing::onPostgres()) {
        GTEST_SKIP() << "the window is the same on either engine";
    }
    window.refresh();
    window.TariffButton->add(work.pathOf("nd.json"));
    window.TariffButton->add(work.pathOf("flat.json"));
    window.TariffButton->chooseChannel2(work.pathOf("flat.json"));
    const auto column = static_cast<int>(columnTitles().size());
    ASSERT_EQ(window.Days->columnCount(), column + 2);
    EXPECT_EQ(window.Days->headerItem()->text(column + 1), "Under Flat + Flat (C2)");

    QProcessEnvironment environment = testing::noDisplayEnvironment();
    environment.insert("TZ", testing::kLondon);
    const auto summary = [&](const QStringList& range) {
        const testing::ProgramRun run =
            testing::runProgram(QStringList{"archive", "summary", "--archive", location} + range +
                                    QStringList{"--tariff", "nd.json", "--tariff", "flat.json",
                                                "--tariff-c2", "flat.json"},
                                work.path(), environment);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        return run.out;
    };
    // Each tariff's table gives a row a day, its total last.
    const std::string whole = summary({});
    int table = -1;
    int rows = 0;
    for (const QString& row : QString::fromStdString(whole).split('\n')) {
        table += row.startsWith("Tariff  ") ? 1 : 0;
        const QDate date = QDate::fromString(row.left(10), Qt::ISODate);
        if (table < 0 || !date.isValid()) {
            continue;
        }
        ++rows;
        QTreeWidgetItem* item = window.dayItem(date);
        ASSERT_NE(item, nullptr) << row.toStdString();
        EXPECT_EQ(item->text(column + table), row.section(' ', -1)) << row.toStdString();
    }
    EXPECT_EQ(rows, 2 * 23) << whole;  // 10 October 08:00 to 1 November 07:59

    // Over a week after the restart, which no undated records touch.
    for (QDate day(2026, 10, 20); day <= QDate(2026, 10, 26); day = day.addDays(1)) {
        window.dayItem(day)->setSelected(true);
    }
    std::string comparison;
    // Day d under tariff t is bar 3d + t, its stack the kWh of that tariff's row of the day.
    auto* bars = qobject_cast<QStackedBarSeries*>(window.Chart->chart()->series().at(0));
    ASSERT_NE(bars, nullptr);
    int day = -1;
    table = -1;
    for (const QString& line :
         QString::fromStdString(summary({"--from", "2026-10-20", "--to", "2026-10-26"}))
             .split('\n')) {
        comparison = line.startsWith("Night and day") ? line.toStdString() : comparison;
        if (line.startsWith("Tariff  ")) {
            ++table;
            day = -1;
        }
        if (table < 0 || !QDate::fromString(line.left(10), Qt::ISODate).isValid()) {
            continue;
        }
        ++day;
        double kWh = 0.0;
        const QStringList cells = line.split(' ', Qt::SkipEmptyParts);
        for (qsizetype c = 1; c + 1 < cells.size(); ++c) {
            kWh += cells[c + 1] == "kWh" ? cells[c].toDouble() : 0.0;
        }
        double stack = 0.0;
        for (const QBarSet* set : bars->barSets()) {
            stack += set->at(3 * day + table);
        }
        EXPECT_NEAR(stack, kWh, 1e-9) << line.toStdString();
    }
    EXPECT_EQ(day, 6);
    EXPECT_EQ(window.Comparison->text().toStdString(), comparison);
    EXPECT_NE(comparison.find("over these 7 days"), std::string::npos) << comparison;

    // All the days: the undated records beside 17 October are in no row, and it says so.
    window.Days->clearSelection();
    EXPECT_TRUE(window.Comparison->text().endsWith(
        "over these 23 days. The 330 minutes without clock time are in no day, so not here"))
        << window.Comparison->text().toStdString();
}

// At a laptop's 1366 x 768 the window shows every cell and title whole, a month opened later
// too, under no tariff, one, two and a 48-band one, and the chart's dates stand whole across
// it. With TESSARAN_SHOTS naming a folder, it saves what it shows there.
TEST_F(DailyHistory, ReadsAtALaptopsSizeUnderOneTwoAndManyBands) {
    if (testing::onPostgres()) {
        GTEST_SKIP() << "the window is the same on either engine";
    }
    work.write("half.json", testing::halfHourTariff("2026-01-01"));
    window.resize(1366 - 16, 768 - 40);  // the frame and a panel
    window.show();
    window.refresh();
    const QString shots = qEnvironmentVariable("TESSARAN_SHOTS");
    const struct {
        const char* name;
        QStringList files;
    } cases[] = {{"none", {}},
                 {"one", {"nd.json"}},
                 {"two", {"nd.json", "flat.json"}},
                 {"many", {"half.json"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.TariffButton->chooseNone();
        for (const QString& file : c.files) {
            window.TariffButton->add(work.pathOf(file));
        }
        QTreeWidgetItem* october = window.dayItem(QDate(2026, 10, 17))->parent();
        october->setExpanded(true);
        QApplication::processEvents();  // the layout of what was shown and hidden
        const QPixmap shown = window.grab();
        if (!shots.isEmpty()) {
            shown.save(shots + "/history-" + c.name + ".png");
        }
        // What the view's own sizing asks for each cell (its text and margins) fits it.
        const auto fits = [&](QTreeWidgetItem* item) {
            for (int column = 0; column < window.Days->columnCount(); ++column) {
                const QModelIndex index = window.Days->indexFromItem(item, column);
                EXPECT_GE(
                    window.Days->visualRect(index).width(),
                    window.Days->itemDelegate()->sizeHint(QStyleOptionViewItem(), index).width())
                    << item->text(column).toStdString();
            }
        };
        fits(october);
        for (int day = 0; day < october->childCount(); ++day) {
            fits(october->child(day));
        }
        for (int column = 0; column < window.Days->columnCount(); ++column) {
            EXPECT_GE(window.Days->header()->sectionSize(column),
                      window.Days->header()->sectionSizeHint(column));
        }
        EXPECT_LE(window.Days->header()->length(), window.Days->viewport()->width());
        EXPECT_EQ(window.Chart->chart()->axes(Qt::Horizontal).at(0)->labelsAngle(), 0);
    }

    // A narrower window labels fewer days, each with room for its date.
    const auto labels = [&] {
        auto* axis =
            qobject_cast<QCategoryAxis*>(window.Chart->chart()->axes(Qt::Horizontal).at(0));
        return axis == nullptr ? QStringList() : axis->categoriesLabels();
    };
    const qsizetype wide = labels().size();
    window.resize(700, 768 - 40);
    QApplication::processEvents();
    const QStringList narrow = labels();
    EXPECT_GT(narrow.size(), 0);
    EXPECT_LT(narrow.size(), wide);
    auto* axis = qobject_cast<QCategoryAxis*>(window.Chart->chart()->axes(Qt::Horizontal).at(0));
    ASSERT_NE(axis, nullptr);
    const double perBar = (window.Chart->width() - 110.0) / (axis->max() - axis->min());
    for (const QString& label : narrow) {
        EXPECT_GE((axis->endValue(label) - axis->startValue(label)) * perBar,
                  QFontMetrics(axis->labelsFont()).horizontalAdvance(label))
            << label.toStdString();
    }
}

}  // namespace
}  // namespace tessaran::history
