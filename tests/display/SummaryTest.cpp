#include <gtest/gtest.h>

#include "display/Fixtures.h"
#include "display/Summary.h"
#include "energy/Energy.h"
#include "support/TimeZone.h"

namespace tessaran::display {
namespace {

using datafile::ClockTime;
using datafile::SampleRecord;
using testing::kLondon;
using testing::LocalTimeZone;

// Held in hundredths of a penny, the unit of the costs too: 243 Wh x 1500 / 1000 = 364.5, cut to
// 364.
constexpr long long kPrice = 1500;  // 15p a kWh

// Writes a missing time as "none", so one string comparison catches a wrong time, an absent one
// and an unexpected one.
std::string iso(const std::optional<QDateTime>& time) {
    return time ? datafile::isoLocalText(*time) : std::string("none");
}

// 100 records downloaded at 00:30 on 8 June 2004 (BST), restarted at record 10: records 10 to
// 69 are 23:00 to 23:59 on 7 June, 70 to 99 are 00:00 to 00:29 on 8 June. 230 V, 6 A and 1 A,
// with a few records that stand out.
std::string acrossMidnight() {
    return testing::dataLine(100, [](std::size_t k) {
        // The first field is the start flag: 1 at record 0 and again at 10 makes two sessions.
        // Currents are in hundredths of an ampere, so 600 is 6 A.
        SampleRecord r{k == 0 || k == 10 ? 1 : 0, 230, 600, 100};
        if (k == 5) {
            r.volts = 240, r.ampsC1 = 900;
        } else if (k == 20) {
            r.volts = 250;
        } else if (k == 75) {
            // The highest current of both channels falls in this record, so 8 June and the whole
            // record must report the same peaks.
            r.ampsC1 = 1000, r.ampsC2 = 300;
        } else if (k == 80) {
            r.volts = 210;
        }
        return r;
    });
}

// Record numbers count from the start of the line, not of the run. Where several records tie, the
// earliest is expected: the 230 V low of 7 June is at record 10. Currents are in hundredths of an
// ampere, costs in hundredths of a penny.
struct ExpectedRun {
    std::size_t first, count;
    long long wh1, cost1, wh2, cost2;
    double peak1;
    std::size_t peak1At;
    double peak2;
    std::size_t peak2At;
    double low;
    std::size_t lowAt;
    double high;
    std::size_t highAt;
};

void expectRun(const RunFigures& run, const ExpectedRun& e) {
    EXPECT_EQ(run.first, e.first);
    EXPECT_EQ(run.count, e.count);
    EXPECT_EQ(run.channels[0].wattHours, e.wh1);
    EXPECT_EQ(run.channels[0].cost, e.cost1);
    EXPECT_EQ(run.channels[1].wattHours, e.wh2);
    EXPECT_EQ(run.channels[1].cost, e.cost2);
    EXPECT_EQ(run.channels[0].peakAmps.value, e.peak1);
    EXPECT_EQ(run.channels[0].peakAmps.record, e.peak1At);
    EXPECT_EQ(run.channels[1].peakAmps.value, e.peak2);
    EXPECT_EQ(run.channels[1].peakAmps.record, e.peak2At);
    EXPECT_EQ(run.lowVolts.value, e.low);
    EXPECT_EQ(run.lowVolts.record, e.lowAt);
    EXPECT_EQ(run.highVolts.value, e.high);
    EXPECT_EQ(run.highVolts.record, e.highAt);
}

TEST(Summary, DaysAcrossMidnightWithARestart) {
    const LocalTimeZone zone(kLondon);
    const std::string line = acrossMidnight();
    const Summary s = summarize(datafile::Records(line), kPrice,
                                ClockTime::of("Tessaran 08Jun04 00-30-00.txt", line));

    EXPECT_EQ(s.records, 100u);
    EXPECT_EQ(iso(s.downloadMoment), "2004-06-08T00:30:00+01:00");
    ASSERT_EQ(s.sessions.size(), 2u);
    EXPECT_EQ(s.sessions[0].count, 10u);
    // The download moment dates only the records since the last restart, so the session before it
    // has no start.
    EXPECT_FALSE(s.startOf(s.sessions[0]));
    EXPECT_EQ(s.sessions[1].first, 10u);
    EXPECT_EQ(s.sessions[1].count, 90u);
    // Record 10 is 90 records from the end, and a record is a minute, so it lies 90 minutes before
    // 00:30.
    EXPECT_EQ(iso(s.startOf(s.sessions[1])), "2004-06-07T23:00:00+01:00");

    // Watt-minutes by hand: a plain record is 1380 (channel 1) and 230 (channel 2); Wh are
    // whole sixtieths, cost is 15p a kWh cut to whole hundredths of a penny.
    //   block:  1380 x 9 + 2160 = 14580 -> 243 Wh, 364;  230 x 9 + 240 = 2310 -> 38 Wh, 57
    //   7 June: 1380 x 59 + 1500 = 82920 -> 1382 Wh, 2073;  230 x 59 + 250 = 13820 -> 230, 345
    //   8 June: 1380 x 28 + 2300 + 1260 = 42200 -> 703, 1054;  230 x 28 + 690 + 210 -> 122, 183
    ASSERT_EQ(s.days.size(), 3u);
    expectRun(s.days[0], {0, 10, 243, 364, 38, 57, 900, 5, 100, 0, 230, 0, 240, 5});
    expectRun(s.days[1], {10, 60, 1382, 2073, 230, 345, 600, 10, 100, 10, 230, 10, 250, 20});
    expectRun(s.days[2], {70, 30, 703, 1054, 122, 183, 1000, 75, 300, 75, 210, 80, 230, 70});
    // The undated block is expected with an empty date. Hours are records over 60, so 10 records
    // give 10 / 60.
    const struct {
        int number;
        const char* date;
        double hours;
    } rows[] = {{1, "", 10 / 60.0}, {2, "2004-06-07", 1.0}, {3, "2004-06-08", 0.5}};
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(s.days[d].number, rows[d].number);
        EXPECT_EQ(s.days[d].date ? s.days[d].date->toString(Qt::ISODate).toStdString() : "",
                  rows[d].date);
        EXPECT_DOUBLE_EQ(s.days[d].hours(), rows[d].hours);
        EXPECT_TRUE(s.days[d].partial);
    }
    EXPECT_FALSE(s.days[0].channels[0].peakAmps.time);
    EXPECT_EQ(iso(s.days[1].highVolts.time), "2004-06-07T23:10:00+01:00");
    EXPECT_EQ(iso(s.days[2].lowVolts.time), "2004-06-08T00:10:00+01:00");

    // The whole record: 139700 -> 2328 Wh; 23470 -> 391 Wh, one more than its days' 390.
    expectRun(s.whole, {0, 100, 2328, 3492, 391, 586, 1000, 75, 300, 75, 210, 80, 250, 20});
    // Record 75 is 25 records from the end: 00:30 less 25 minutes.
    EXPECT_EQ(iso(s.whole.channels[0].peakAmps.time), "2004-06-08T00:05:00+01:00");
}

TEST(Summary, ADownloadNameWithSecondsGivesEachDateOnceAcrossMidnight) {
    // The same records downloaded 45 s past the half hour: record 69 is 23:59:45 on 7 June,
    // record 70 00:00:45 on 8 June; the days still cut between them.
    const LocalTimeZone zone(kLondon);
    const std::string line = acrossMidnight();
    const Summary s = summarize(datafile::Records(line), kPrice,
                                ClockTime::of("Tessaran 08Jun04 00-30-45.txt", line));
    ASSERT_EQ(s.days.size(), 3u);
    const struct {
        const char* date;
        std::size_t first, count;
    } days[] = {{"", 0, 10}, {"2004-06-07", 10, 60}, {"2004-06-08", 70, 30}};
    for (std::size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(s.days[d].date ? s.days[d].date->toString(Qt::ISODate).toStdString() : "",
                  days[d].date);
        EXPECT_EQ(s.days[d].first, days[d].first);
        EXPECT_EQ(s.days[d].count, days[d].count);
    }
    // The seconds of the name carry through to the record times: record 20 is 80 minutes before
    // 00:30:45.
    EXPECT_EQ(iso(s.days[1].highVolts.time), "2004-06-07T23:10:45+01:00");
}

// With no date in the name, days are counted off from record 0: 3000 records give two blocks of
// 1440 and a rest of 120. A full block counts as whole although it has no date.
TEST(Summary, WithoutClockTimeDaysAreBlocksOf1440Records) {
    const std::string line = testing::steadyLine(3000);
    const Summary s = summarize(datafile::Records(line), 750, ClockTime::of("survey.txt", line));
    ASSERT_EQ(s.days.size(), 3u);
    const std::size_t firsts[] = {0, 1440, 2880};
    const std::size_t counts[] = {1440, 1440, 120};
    for (std::size_t d = 0; d < 3; ++d) {
        EXPECT_EQ(s.days[d].first, firsts[d]);
        EXPECT_EQ(s.days[d].count, counts[d]);
        EXPECT_FALSE(s.days[d].date);
        EXPECT_EQ(s.days[d].partial, d == 2);
        EXPECT_FALSE(s.days[d].lowVolts.time);
    }
    // 1000.5 W for a day of records is 24012 Wh.
    EXPECT_EQ(s.days[0].channels[0].wattHours, 24012);
    // 24012 x 750 / 1000 is exactly 18009, so nothing is cut here.
    EXPECT_EQ(s.days[0].channels[0].cost, 18009);
    ASSERT_EQ(s.sessions.size(), 1u);
    EXPECT_FALSE(s.startOf(s.sessions[0]));
}

TEST(Summary, ADayOfTwentyThreeHoursIsWholeWhenEveryMinuteIsThere) {
    // The clocks went forward at 01:00 GMT on 28 March 2004: that day has 1380 minutes.
    const LocalTimeZone zone(kLondon);
    // A download at 00:01 on 29 March puts the last of 1381 records at 00:00 that day and the 1380
    // before it on 28 March, from 00:00 GMT to 23:59 BST. Holding the count against a fixed 1440
    // would call that day partial.
    const std::string line = testing::steadyLine(1381);
    const Summary s = summarize(datafile::Records(line), 750,
                                ClockTime::of("Tessaran 29Mar04 00-01-00.txt", line));
    ASSERT_EQ(s.days.size(), 2u);
    EXPECT_EQ(s.days[0].date, QDate(2004, 3, 28));
    EXPECT_EQ(s.days[0].count, 1380u);
    EXPECT_FALSE(s.days[0].partial);
    EXPECT_EQ(iso(s.days[0].lowVolts.time), "2004-03-28T00:00:00+00:00");
    EXPECT_EQ(s.days[1].date, QDate(2004, 3, 29));
    EXPECT_EQ(s.days[1].count, 1u);
    EXPECT_TRUE(s.days[1].partial);
}

// A stretch of nine records: 23:58 on 7 June to 00:00 on 8 June, two undated records, then
// two at 10:00 and, after a restart, two at 12:00 on 8 June.
TEST(Summary, AStretchsUndatedRecordsKeepTheirPlaceAndARestartStaysInItsDay) {
    const LocalTimeZone zone(kLondon);
    auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2004, 6, day), QTime(hour, minute), Qt::LocalTime)
            .toMSecsSinceEpoch();
    };
    // 1000.5 W a record. 8 June is met before and after the undated records 3 and 4: one row,
    // its five records cut once (5002.5 Wmin is 83 Wh; its parts cut apart would give 16 + 66).
    const std::string line = testing::steadyLine(9);
    const Summary s = summarize(
        datafile::Records(line), 750,
        ClockTime::ofRuns(9, {{0, 3, at(7, 23, 58)}, {5, 2, at(8, 10, 0)}, {7, 2, at(8, 12, 0)}}));
    EXPECT_FALSE(s.downloadMoment);
    const struct {
        std::vector<RecordSpan> parts;
        std::size_t count;
        const char* name;
        const char* lowAt;
        long long wattHours;
    } rows[] = {
        {{{0, 2}}, 2, "2004-06-07", "2004-06-07T23:58:00+01:00", 33},
        {{{2, 1}, {5, 4}}, 5, "2004-06-08", "2004-06-08T00:00:00+01:00", 83},
        {{{3, 2}}, 2, "Day 3", "none", 33},
    };
    ASSERT_EQ(s.days.size(), std::size(rows));
    for (std::size_t d = 0; d < std::size(rows); ++d) {
        EXPECT_EQ(s.days[d].parts, rows[d].parts) << d;
        EXPECT_EQ(s.days[d].first, rows[d].parts.front().first) << d;
        EXPECT_EQ(s.days[d].count, rows[d].count) << d;
        EXPECT_EQ(dayName(s.days[d]), rows[d].name) << d;
        EXPECT_EQ(iso(s.days[d].lowVolts.time), rows[d].lowAt) << d;
        EXPECT_EQ(s.days[d].channels[0].wattHours, rows[d].wattHours) << d;
        EXPECT_TRUE(s.days[d].partial) << d;
    }
    EXPECT_EQ(iso(s.whole.lowVolts.time), "2004-06-07T23:58:00+01:00");
}

TEST(Summary, TheWholeRecordIsTheMainWindowsFigureOnAnyLine) {
    // Lines whose length is not a whole number of records, and hand-edited fields.
    const std::string steady = testing::steadyLine(70);
    for (const std::string& line :
         {steady + "   0, 230, 435", steady + "   0, 230, 435, 100", steady.substr(0, 1399),
          std::string("   1,9e99,9e99,  -5, 1.5, 230,-435, 100,   1, 2"), std::string()}) {
        const energy::ChannelTotals sums = energy::WholeRecordSums(datafile::Records(line));
        const Summary s = summarize(datafile::Records(line), 750, ClockTime());
        EXPECT_EQ(s.whole.channels[0].wattHours, energy::EnergyFigure(sums.S1)) << line;
        EXPECT_EQ(s.whole.channels[1].wattHours, energy::EnergyFigure(sums.S2)) << line;
        EXPECT_EQ(s.whole.channels[0].cost, energy::ChannelCost(energy::EnergyFigure(sums.S1), 750))
            << line;
        EXPECT_EQ(s.records, datafile::recordCount(line)) << line;
        long long dayRecords = 0;
        for (const DayFigures& day : s.days) {
            dayRecords += static_cast<long long>(day.count);
        }
        EXPECT_EQ(dayRecords, static_cast<long long>(s.records)) << line;
    }
}

}  // namespace
}  // namespace tessaran::display
