#include <gtest/gtest.h>

#include <QStringList>

#include "datafile/DataFile.h"
#include "display/Fixtures.h"
#include "energy/OwnPrices.h"
#include "report/DayReport.h"
#include "report/ReportFixtures.h"
#include "support/TimeZone.h"

namespace tessaran::report {
namespace {

using testing::LocalTimeZone;

QStringList toQStrings(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) {
        out << QString::fromLatin1(line);
    }
    return out;
}

TEST(DayReport, DownloadAcrossTwoMidnightsWithARestart) {
    const LocalTimeZone zone(testing::kLondon);
    const std::string line = testing::twoMidnightsLine();
    const DayReport r = buildReport(testing::reportInput(testing::kDownloadPath, line));

    // Day, hours, then for each channel kWh, cost, peak amps and its time, then the lowest and
    // highest volts and their times.
    const std::string p = testing::kPound;
    // clang-format off
    const std::vector<std::vector<std::string>> expected{
        {"Day 1 (partial)",      "0h 10m",  "0.230",  p + "0.03:45", "6.00",  "0h 0m",
                                            "0.038",  p + "0.00:57", "1.00",  "0h 0m",
                                            "230", "0h 0m", "230", "0h 0m"},
        {"2004-06-07 (partial)", "0h 20m",  "0.462",  p + "0.06:93", "6.00",  "23:40",
                                            "0.077",  p + "0.01:15", "1.00",  "23:40",
                                            "230", "23:40", "250", "23:45"},
        {"2004-06-08",           "24h 0m",  "33.135", p + "4.97:02", "10.00", "01:10",
                                            "5.520",  p + "0.82:80", "1.00",  "00:00",
                                            "230", "00:00", "230", "00:00"},
        {"2004-06-09 (partial)", "0h 30m",  "0.688",  p + "0.10:32", "6.00",  "00:00",
                                            "0.122",  p + "0.01:83", "3.00",  "00:10",
                                            "210", "00:05", "230", "00:00"},
        {"Whole record",         "25h 0m",  "34.515", p + "5.17:72", "10.00", "2004-06-08 01:10",
                                            "5.757",  p + "0.86:35", "3.00",  "2004-06-09 00:10",
                                            "210", "2004-06-09 00:05", "250", "2004-06-07 23:45"},
    };
    // clang-format on
    EXPECT_EQ(r.rows, expected);
    EXPECT_EQ(r.partialRows, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(r.columns.size(), expected[0].size());

    ASSERT_EQ(r.chart.size(), 4u);
    EXPECT_FALSE(r.allDated);
    EXPECT_EQ(r.chart[0].label, "Day 1");
    EXPECT_EQ(r.chart[2].label, "08 Jun");
    EXPECT_DOUBLE_EQ(r.chart[2].kWh[0], 33.135);
    EXPECT_DOUBLE_EQ(r.chart[2].kWh[1], 5.52);
    const std::vector<std::string> tip{"Wed 09 Jun 2004", "partial: 0h 30m of records",
                                       "Channel 1: 0.688 kWh, " + p + "0.10:32",
                                       "Channel 2: 0.122 kWh, " + p + "0.01:83"};
    EXPECT_EQ(QString::fromLatin1(r.chart[3].toolTip).split('\n'), toQStrings(tip));
    EXPECT_EQ(r.chart[2].toolTip.find("partial"), std::string::npos);

    const std::vector<HeaderLine> header{
        {"File", "TESSARAN 09JUN04 00-30-00.TXT"},
        {"Downloaded", "2004-06-09 00:30:00"},
        {"Duration", "25h 0m (1500 minutes)"},
        {"Sessions", "2, starting 0h 0m, 2004-06-07 23:40"},
        {"Price", p + "0.15:00 per kWh"},
        {"Times", "where no clock time is known, hours and minutes from the first record"},
    };
    ASSERT_EQ(r.header.size(), header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(r.header[i].label, header[i].label);
        EXPECT_EQ(r.header[i].value, header[i].value);
    }
}

TEST(DayReport, ADownloadNameWithSecondsGivesEachDateOnce) {
    // Downloaded 45 s past the half hour: the first dated record is 23:40:45 on 7 June.
    const LocalTimeZone zone(testing::kLondon);
    const DayReport r = buildReport(testing::reportInput("C:\\DATA\\TESSARAN 09JUN04 00-30-45.TXT",
                                                         testing::twoMidnightsLine()));
    std::vector<std::string> days;
    for (const auto& row : r.rows) {
        days.push_back(row.at(0));
    }
    EXPECT_EQ(days,
              (std::vector<std::string>{"Day 1 (partial)", "2004-06-07 (partial)", "2004-06-08",
                                        "2004-06-09 (partial)", "Whole record"}));
    EXPECT_EQ(r.rows.at(2).at(1), "24h 0m");
}

TEST(DayReport, AnotherNameGivesNumberedDaysAndNoDownloadMoment) {
    const std::string line = testing::steadyLine(2000);
    const DayReport r = buildReport(testing::reportInput("C:\\DATA\\MY LOG.TXT", line));
    ASSERT_EQ(r.chart.size(), 2u);
    EXPECT_EQ(r.chart[0].label, "Day 1");
    EXPECT_EQ(r.chart[1].label, "Day 2");
    EXPECT_FALSE(r.chart[0].partial);
    EXPECT_TRUE(r.chart[1].partial);
    EXPECT_EQ(r.rows[0][0], "Day 1");
    EXPECT_EQ(r.rows[1][0], "Day 2 (partial)");
    EXPECT_EQ(r.rows[1][1], "9h 20m");
    EXPECT_EQ(r.header[1].value, kNotADownloadName);
    EXPECT_EQ(r.header[3].value, "1, starting 0h 0m");
}

TEST(DayReport, TheHeaderNamesTheFirstTenSessionStartsOfMany) {
    const std::string line = testing::dataLine(1200, [](std::size_t k) {
        return datafile::SampleRecord{k % 60 == 0 ? 1 : 0, 230, 0, 0};
    });
    const DayReport r = buildReport(testing::reportInput("C:\\DATA\\MY LOG.TXT", line));
    EXPECT_EQ(r.header[3].value,
              "20, starting 0h 0m, 1h 0m, 2h 0m, 3h 0m, 4h 0m, 5h 0m, 6h 0m, 7h 0m, 8h 0m, 9h 0m "
              "and 10 more");
}

TEST(DayReport, AStretchsOwnClockTimesDateItsDays) {
    const LocalTimeZone zone(testing::kLondon);
    const std::string line = testing::steadyLine(2000);
    const qint64 start =
        QDateTime(QDate(2026, 10, 24), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();
    const datafile::ClockTime clock = datafile::ClockTime::ofRuns(2000, {{0, 1000, start}});
    testing::ReportCase stretch = testing::reportInput("C:\\DATA\\MY LOG.TXT", line);
    stretch.input.clock = &clock;
    const DayReport r = buildReport(stretch);
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_EQ(r.rows[0][0], "2026-10-24 (partial)");  // 12:00 to 23:59
    EXPECT_EQ(r.rows[1][0], "2026-10-25 (partial)");  // 280 records, then undated
    EXPECT_EQ(r.rows[2][0], "Day 3 (partial)");
    EXPECT_EQ(r.rows[2][1], "16h 40m");
    EXPECT_EQ(r.header[1].value, kFromTheArchive);
}

TEST(DayReport, ALineWithoutWholeRecordsGivesOnlyAZeroTotal) {
    const DayReport r = buildReport(testing::reportInput(testing::kDownloadPath, "    1 230"));
    EXPECT_TRUE(r.chart.empty());
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], "Whole record");
    EXPECT_EQ(r.rows[0][2], "0.000");
    EXPECT_EQ(r.rows[0][3], "\xA3 00.00:00");
}

TEST(DayReport, TheTableAsTabSeparatedRowsWithAHeaderRow) {
    const std::string line = testing::steadyLine(3000);
    testing::ReportCase report = testing::reportInput("data.txt", line);
    report.input.symbol = "a\tb";  // a symbol that would split its cells
    const DayReport r = buildReport(report);
    const QStringList lines = QString::fromLatin1(tabSeparated(r)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);  // titles, three days, the total
    for (const QString& l : lines) {
        EXPECT_EQ(l.split('\t').size(), 14) << l.toStdString();
    }
    EXPECT_TRUE(lines[0].startsWith("Day\tHours\tCh 1 kWh\tCh 1 cost (a b)\t"));
    EXPECT_TRUE(lines[4].startsWith("Whole record\t50h 0m\t"));
    // Costs as plain numbers of the major unit, which a spreadsheet sums: a day of 1000.5 W is
    // 24.012 kWh, at 15p a kWh 360.18p; the 50 hours 750.37p.
    EXPECT_EQ(lines[1].split('\t').mid(2, 2), (QStringList{"24.012", "3.6018"}));
    EXPECT_EQ(lines[4].split('\t').mid(2, 2), (QStringList{"50.025", "7.5037"}));
    EXPECT_EQ(lines[4].split('\t')[7], "0.0000");
}

// A long record keeps a readable chart: weeks past 62 days, months past 62 weeks, each bar the
// sum of its days; the table keeps every day.
TEST(DayReport, ALongRecordIsChartedByWeekOrByMonth) {
    const LocalTimeZone zone("UTC");  // days of 1440 minutes, all of them
    const struct {
        std::size_t days;
        display::BarSpan span;
        std::size_t bars;
        const char* firstLabel;
    } cases[] = {
        {62, display::BarSpan::Day, 62, "05 Apr"},
        {100, display::BarSpan::Week, 15, "2004 W09"},  // Fri 27 Feb to Sat 5 Jun
        {500, display::BarSpan::Month, 18, "Jan 2003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        // Downloaded at midnight starting 6 June 2004: the record's days end on 5 June.
        const std::string line = testing::steadyLine(c.days * 1440);
        DayReport r = buildReport(testing::reportInput("Tessaran 06Jun04 00-00-00.txt", line));
        fitChart(r);
        EXPECT_EQ(r.rows.size(), c.days + 1);
        EXPECT_EQ(r.chartSpan, c.span);
        ASSERT_EQ(r.chart.size(), c.bars);
        EXPECT_EQ(r.chart.front().label, c.firstLabel);
        long long wattHours = 0;
        for (const ChartDay& bar : r.chart) {
            wattHours += bar.wattHours[0];
        }
        EXPECT_EQ(wattHours, 24012 * static_cast<long long>(c.days));  // every day's own figure
        // Only a bar the record covers in part is pale: the first and last week or month.
        EXPECT_EQ(r.chart.front().partial, c.span != display::BarSpan::Day);
        EXPECT_FALSE(r.chart[1].partial);
    }
    // A file named otherwise: its blocks of records go seven to a bar.
    DayReport r = buildReport(testing::reportInput("survey.txt", testing::steadyLine(100 * 1440)));
    fitChart(r);
    ASSERT_EQ(r.chart.size(), 15u);
    EXPECT_EQ(r.chart[0].label, "Days 1-7");
    EXPECT_EQ(r.chart[14].label, "Days 99-100");
    EXPECT_TRUE(r.chart[14].partial);
    EXPECT_EQ(r.chart[0].toolTip.substr(0, 28), "Days 1 to 7\n7 days of record");
}

// A hand-edited current may hold a fraction of a hundredth: the report rounds it to the nearest
// hundredth as the command line's summary and the CSV do, so all three show one figure.
TEST(DayReport, APeakCurrentReadsAsTheSummaryPrintsIt) {
    std::string line = datafile::recordText({1, 230, 600, 100});
    line.replace(datafile::kAmpsC1Offset - 1, 4, " 1.5");  // 0.015 A
    line.replace(datafile::kAmpsC2Offset - 1, 4, "-0.4");
    const DayReport r = buildReport(testing::reportInput("/data/edited.txt", line));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][4], "0.02");
    EXPECT_EQ(r.rows[0][8], "0.00");
}

TEST(DayReport, PdfPathBesideTheDataFile) {
    const std::pair<QString, QString> cases[] = {
        {"/home/ann/Tessaran 09Jun04 00-30-00.txt", "/home/ann/Tessaran 09Jun04 00-30-00.pdf"},
        {"/home/a.b/log", "/home/a.b/log.pdf"},
        {"/home/ann/log.tar.gz", "/home/ann/log.tar.pdf"},
    };
    for (const auto& [data, pdf] : cases) {
        EXPECT_EQ(pdfPathBeside(data), pdf);
    }
}

// An archive stretch of two downloads made at 15.00p and 16.00p: each record costs its own
// download's price, as the main window's figures cost it (each run of one price cut to whole
// watt-hours on its own), in every day row and the total, and the header says so.
TEST(DayReport, AStretchOfSeveralPricesCostsEachRecordAtItsOwn) {
    const LocalTimeZone zone(testing::kLondon);
    const std::string line = testing::twoMidnightsLine();
    testing::ReportCase input = testing::reportInput(testing::kDownloadPath, line);
    const energy::PriceRuns prices{{0, 1500}, {700, 1600}};  // from 12:40 on 8 June
    input.input.prices = &prices;
    const DayReport r = buildReport(input);
    const auto costs = [&](std::size_t r0, std::size_t r1) {
        const std::array<long long, 2> cost =
            energy::CostAtOwnPrices(*input.records, r0, r1, prices);
        return std::vector<std::string>{testing::kPound + energy::MoneyText(cost[0]),
                                        testing::kPound + energy::MoneyText(cost[1])};
    };
    const struct {
        std::size_t row, first, last;
    } rows[] = {{0, 0, 9}, {1, 10, 29}, {2, 30, 1469}, {3, 1470, 1499}, {4, 0, 1499}};
    for (const auto& row : rows) {
        EXPECT_EQ((std::vector<std::string>{r.rows[row.row][kCostColumns[0]],
                                            r.rows[row.row][kCostColumns[1]]}),
                  costs(row.first, row.last))
            << row.row;
    }
    EXPECT_NE(r.rows[2][kCostColumns[0]], testing::kPound + "4.97:02");  // all at 15.00p
    EXPECT_EQ(r.header[4].value,
              "\xA3"
              "0.15:00 to \xA3"
              "0.16:00 per kWh, each record at the price of its download");
}

}  // namespace
}  // namespace tessaran::report
