// The history window's days under a tariff: the core's costs, bars and comparison, and the
// window's chooser over an archive of its own.

#include <gtest/gtest.h>

#include <QtCharts/QStackedBarSeries>
#include <fstream>

#include "archive/ArchiveFixture.h"
#include "display/Fixtures.h"
#include "history/ArchiveFigures.h"
#include "history/HistoryTariff.h"
#include "history/HistoryWindow.h"
#include "platform/Text.h"
#include "platform/testing/ScriptedDialogs.h"
#include "platform/testing/ScriptedDocumentDialogs.h"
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

}  // namespace
}  // namespace tessaran::history
