#include <gtest/gtest.h>

#include "display/Fixtures.h"
#include "history/HistoryTable.h"
#include "support/TimeZone.h"

namespace tessaran::history {
namespace {

using testing::kPound;

qint64 at(int month, int day, int hour, int minute) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime)
        .toMSecsSinceEpoch();
}

// 230 V and 4.35 A on channel 1: 1000.5 W, a minute a record.
display::Summary summaryOf(std::size_t records, std::vector<datafile::DatedRun> runs) {
    return display::summarize(datafile::Records(testing::steadyLine(records)), 1500,
                              datafile::ClockTime::ofRuns(records, std::move(runs)));
}

// 30 September 23:00 to 1 October 00:59 (120 records), 60 undated records, then 1 October
// 12:00 to 12:59 and, after a restart, 14:00 to 14:29.
TEST(HistoryTable, MonthsAndDaysNewestFirstWithTheirTotalsAndMarks) {
    const testing::LocalTimeZone zone(testing::kLondon);
    const display::Summary summary = summaryOf(
        270,
        {{0, 120, at(9, 30, 23, 0)}, {180, 60, at(10, 1, 12, 0)}, {240, 30, at(10, 1, 14, 0)}});
    const std::vector<MonthRow> months = monthRows(summary);
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0].month, QDate(2026, 10, 1));
    ASSERT_EQ(months[0].days.size(), 1u);
    const DayRow& october1 = months[0].days[0];
    EXPECT_EQ(october1.date, QDate(2026, 10, 1));
    EXPECT_EQ(october1.minutes, 150u);  // 60 + 60 + 30: the undated records are not its minutes
    EXPECT_TRUE(october1.undatedBeside);
    // A day is cut to whole watt-hours once, over both its parts: 1000.5 Wm x 150 = 2501 Wh,
    // where its parts cut apart (60 and 90 records) would give 1000 + 1500.
    EXPECT_EQ(october1.wattHours, (std::array<long long, 2>{2501, 0}));
    EXPECT_EQ(october1.cost, (std::array<long long, 2>{3751, 0}));
    EXPECT_EQ(months[1].month, QDate(2026, 9, 1));
    ASSERT_EQ(months[1].days.size(), 1u);
    EXPECT_EQ(months[1].days[0].minutes, 60u);
    EXPECT_FALSE(months[1].days[0].undatedBeside);
    EXPECT_EQ(months[0].minutes, 150u);
    EXPECT_TRUE(months[0].undatedBeside);

    EXPECT_EQ(dayCells(october1, kPound),
              (std::vector<std::string>{"2026-10-01 Thu", "150", "2.501", kPound + "0.37:51",
                                        "0.000", kPound + " 00.00:00", kUndatedMark}));
    EXPECT_EQ(monthCells(months[1], kPound)[0], "September 2026");
    EXPECT_EQ(columnTitles().size(), dayCells(october1, kPound).size());
}

TEST(HistoryTable, UndatedRecordsBeforeEveryDatedDayMarkTheFirst) {
    const testing::LocalTimeZone zone(testing::kLondon);
    const std::vector<MonthRow> months = monthRows(summaryOf(20, {{10, 10, at(3, 2, 8, 0)}}));
    ASSERT_EQ(months.size(), 1u);
    EXPECT_TRUE(months[0].days.at(0).undatedBeside);
    EXPECT_TRUE(monthRows(summaryOf(20, {})).empty());
}

TEST(HistoryTable, TheChartHasABarADayUpTo62ThenAWeekThenAMonth) {
    auto days = [](QDate first, int count) {
        std::vector<DayRow> rows;
        for (int d = count - 1; d >= 0; --d) {  // newest first, as the table holds them
            DayRow row;
            row.date = first.addDays(d);
            row.wattHours = {1000, 10};
            rows.push_back(row);
        }
        return rows;
    };
    const struct {
        QDate first;
        int count;
        BarSpan span;
        std::size_t bars;
        const char* firstLabel;
        const char* lastLabel;
        long long firstWh;  // channel 1 of the first bar
    } cases[] = {
        {QDate(2026, 10, 1), 62, BarSpan::Day, 62, "01 Oct", "01 Dec", 1000},
        // From Thursday 1 October: 4 days of week 40, then 9 whole weeks of 63 days.
        {QDate(2026, 10, 1), 63, BarSpan::Week, 10, "2026 W40", "2026 W49", 4000},
        // ISO weeks: 31 December 2026 and 1 January 2027 lie in week 53 of 2026.
        {QDate(2026, 12, 28), 70, BarSpan::Week, 10, "2026 W53", "2027 W09", 7000},
        {QDate(2026, 1, 15), 450, BarSpan::Month, 16, "Jan 2026", "Apr 2027", 17000},
    };
    for (const auto& c : cases) {
        const Chart chart = chartOf(days(c.first, c.count));
        EXPECT_EQ(chart.span, c.span) << c.count;
        ASSERT_EQ(chart.bars.size(), c.bars) << c.count;
        EXPECT_EQ(chart.bars.front().label, c.firstLabel) << c.count;
        EXPECT_EQ(chart.bars.back().label, c.lastLabel) << c.count;
        EXPECT_EQ(chart.bars.front().first, c.first) << c.count;
        EXPECT_EQ(chart.bars.back().last, c.first.addDays(c.count - 1)) << c.count;
        EXPECT_EQ(chart.bars.front().wattHours[0], c.firstWh) << c.count;
    }
    EXPECT_TRUE(chartOf({}).bars.empty());
}

TEST(HistoryTable, TheCountSaysOneDayAndOneMonthInTheSingular) {
    const struct {
        std::size_t days;
        std::size_t months;
        const char* text;
    } cases[] = {
        {1, 1, "1 day in 1 month"},
        {2, 1, "2 days in 1 month"},
        {31, 2, "31 days in 2 months"},
        {0, 0, "0 days in 0 months"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(countText(c.days, c.months), c.text);
    }
}

}  // namespace
}  // namespace tessaran::history
