/*
 * Tests the voltage report against readings whose counts, events and weekly verdicts were worked
 * out by hand. Small helpers turn a list of volts, one a minute, into records, parse the limits by
 * name or range and run analyse, either without a clock or dated from a chosen local start. The
 * tests then read the report's events, extremes, histogram, days and weeks. Dated tests first put
 * London's time zone in place, because the local start times and the labels depend on it.
 */
#include <gtest/gtest.h>

#include "support/TimeZone.h"
#include "voltage/VoltageFixtures.h"
#include "voltage/VoltageReport.h"
#include "voltage/VoltageTexts.h"

namespace tessaran::voltage {
namespace {

using testing::datedFrom;
using testing::local;
using testing::steady;
using testing::voltsLine;

// A text that does not parse is recorded as a failure together with its reason, and the EU limits
// stand in for it, so the caller still gets limits to go on with.
Limits limitsOf(const std::string& text) {
    std::string why;
    const std::optional<Limits> limits = parseLimits(text, why);
    EXPECT_TRUE(limits) << text << ": " << why;
    return limits.value_or(euLimits());
}

// A default ClockTime carries no date, so places read "minute 2" and the weeks are numbered.
// `restarts` holds the record numbers at which the logger began a new session.
VoltageReport undatedReport(const std::vector<double>& volts, const std::string& limits,
                            const std::vector<std::size_t>& restarts = {}) {
    const datafile::Records records(voltsLine(volts, restarts));
    return analyse(records, datafile::ClockTime(), limitsOf(limits));
}

// `first` is the local time of record 0. The number of readings goes along because the clock is
// set from the end of the record and counts back one minute a reading.
VoltageReport datedReport(const std::vector<double>& volts, const QDateTime& first,
                          const std::string& limits = "eu") {
    const datafile::Records records(voltsLine(volts));
    return analyse(records, datedFrom(first, volts.size()), limitsOf(limits));
}

// "below 2 min 200", one an event.
std::vector<std::string> eventLines(const VoltageReport& report) {
    // Events become short texts so that a whole list is compared at once and a mismatch shows in
    // words.
    std::vector<std::string> lines;
    for (const Event& event : report.events) {
        lines.push_back(std::string(kindName(event.kind)) + " " + std::to_string(event.minutes) +
                        " min " + voltsText(event.extreme));
    }
    return lines;
}

// Patterns of readings against counts and events made by hand.
TEST(VoltageReadings, CountsAndEventsOfPatterns) {
    struct Case {
        const char* what;
        std::vector<double> volts;
        std::string limits;
        std::vector<std::size_t> restarts;
        // Counts of readings, not of events: two minutes without supply in a row give noSupply 2
        // but one event.
        std::size_t below, above, noSupply;
        std::vector<std::string> events;
    };
    // Limits are inclusive: 207 and 253 are within for "eu", 206 and 254 are not. An event's
    // extreme is the lowest reading below the limits and the highest above them, so 200, 198 gives
    // "below 2 min 198.0". With a restart at record 2, the run 200, 201, 199 splits into 200, 201
    // and 199 although each is below.
    const std::vector<Case> cases{
        {"each EU limit is within, a volt past it is not",
         {206, 207, 253, 254},
         "eu",
         {},
         1,
         1,
         0,
         {"below 1 min 206.0", "above 1 min 254.0"}},
        {"the UK's low limit lies between two whole volts",
         {216, 217, 253, 254},
         "uk",
         {},
         1,
         1,
         0,
         {"below 1 min 216.0", "above 1 min 254.0"}},
        {"own limits: at them within",
         {220, 219, 240, 241},
         "220-240",
         {},
         1,
         1,
         0,
         {"below 1 min 219.0", "above 1 min 241.0"}},
        {"9999 is above even at the high limit",
         {230, 9999, 230},
         "100-9999",
         {},
         0,
         1,
         0,
         {"above 1 min 9999.0"}},
        {"0 is no supply, neither below nor above",
         {230, 0, 0, 230},
         "eu",
         {},
         0,
         0,
         2,
         {"no supply 2 min 0.0"}},
        {"a change of kind ends an event",
         {200, 198, 260, 261, 0, 205},
         "eu",
         {},
         3,
         2,
         1,
         {"below 2 min 198.0", "above 2 min 261.0", "no supply 1 min 0.0", "below 1 min 205.0"}},
        {"a restart of the logger ends an event",
         {200, 201, 199, 230},
         "eu",
         {2},
         3,
         0,
         0,
         {"below 2 min 200.0", "below 1 min 199.0"}},
        {"all within: no events", {207, 230, 253}, "eu", {}, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VoltageReport report = undatedReport(c.volts, c.limits, c.restarts);
        // Minutes without supply still count as readings, though they are neither below nor above.
        EXPECT_EQ(report.readings, c.volts.size());
        EXPECT_EQ(report.below, c.below);
        EXPECT_EQ(report.above, c.above);
        EXPECT_EQ(report.noSupply, c.noSupply);
        EXPECT_EQ(eventLines(report), c.events);
    }
}

TEST(VoltageReadings, LowestAndHighestLeaveNoSupplyOutAndSayWhere) {
    // The 0 would be the lowest if it counted. Places count from 0, so the first 212 is at minute
    // 2. Within are 230, 212 and 212: three of the four readings with supply, or 75.00 %.
    const VoltageReport undated = undatedReport({230, 0, 212, 9999, 212}, "eu");
    ASSERT_TRUE(undated.lowest && undated.highest);
    EXPECT_EQ(undated.lowest->volts, 212);  // the first of two
    EXPECT_EQ(placeText(undated.lowest->at), "minute 2");
    EXPECT_EQ(undated.highest->volts, 9999);
    EXPECT_EQ(undated.within(), 3u);
    EXPECT_EQ(percentText(undated.within(), undated.withSupply()),
              "75.00");  // of the four with supply

    // Must exist before local() is called, since the start time is built in the zone then in
    // force.
    const testing::LocalTimeZone london(testing::kLondon);
    const VoltageReport dated = datedReport({230, 231, 229}, local(2026, 11, 18, 7, 10));
    EXPECT_EQ(placeText(dated.lowest->at), "2026-11-18 07:12");
    EXPECT_EQ(datafile::isoLocalText(*dated.highest->at.time), "2026-11-18T07:11:00+00:00");

    // Without any supply there is no lowest reading, and the percentage would divide by zero, so
    // its text is a dash.
    const VoltageReport none = undatedReport({0, 0}, "eu");
    EXPECT_FALSE(none.lowest);
    EXPECT_EQ(percentText(none.within(), none.withSupply()), "-");
}

TEST(VoltageReadings, HistogramByWholeVoltWithoutNoSupply) {
    const VoltageReport report = undatedReport({230, 229, 230, 0, 9999}, "eu");
    // A hand-edited field may read far beyond any volt a count holds: it is counted at its edge.
    const datafile::Records edited("   1,9e99,   0,   0,   0, -12,   0,   0,");
    const VoltageReport far = analyse(edited, datafile::ClockTime(), euLimits());
    ASSERT_EQ(far.histogram.size(), 2u);
    // The bars rise by volt, so -12 comes first though it was read second. It counts as below the
    // limits, not as no supply, which is a reading of 0. The 9e99 is held at 1e15.
    EXPECT_EQ(far.histogram[0].volts, -12);
    EXPECT_EQ(far.histogram[1].volts, 1'000'000'000'000'000);
    EXPECT_EQ(far.above, 1u);
    EXPECT_EQ(far.below, 1u);
    std::vector<std::pair<long long, std::size_t>> bars;
    for (const HistogramBar& bar : report.histogram) {
        bars.emplace_back(bar.volts, bar.readings);
    }
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(bars,
              (std::vector<std::pair<long long, std::size_t>>{{229, 1}, {230, 2}, {9999, 1}}));
}

// 240 minutes from 23:55 summer time on 24 October 2026: midnight, then at 02:00 the clocks go
// back to 01:00, so 01:00 to 01:59 comes twice.
TEST(VoltageReadings, AnEventRunsOnAcrossMidnightAndAClockChange) {
    const testing::LocalTimeZone london(testing::kLondon);
    std::vector<double> volts = steady(240, 230);
    // Records 3 to 200 are 198 minutes. The first is at 23:58 summer time; the last, 200 minutes
    // after 23:55, would be 03:15 but reads 02:15 once the clocks have gone back. `to` is thus the
    // last bad minute itself, not the one after it.
    for (std::size_t k = 3; k <= 200; ++k) {
        volts[k] = 200;
    }
    const VoltageReport report = datedReport(volts, local(2026, 10, 24, 23, 55));
    ASSERT_EQ(report.events.size(), 1u);
    const Event& event = report.events[0];
    EXPECT_EQ(event.minutes, 198u);
    EXPECT_EQ(datafile::isoLocalText(*event.from.time), "2026-10-24T23:58:00+01:00");
    EXPECT_EQ(datafile::isoLocalText(*event.to.time), "2026-10-25T02:15:00+00:00");

    // 23:55 to 23:59 and 02:50 to 02:54 are short of ten; each pass of the repeated hour has
    // its six means: 23 in all.
    ASSERT_EQ(report.weeks.size(), 1u);
    EXPECT_EQ(report.weeks[0].label, "2026-W43");
    EXPECT_EQ(report.weeks[0].means, 23u);
    EXPECT_TRUE(report.weeks[0].partial);
    ASSERT_EQ(report.days.size(), 2u);
    EXPECT_EQ(report.days[0].label, "2026-10-24");
    // Five of the 240 readings fall before midnight, which leaves 235 for the Sunday.
    EXPECT_EQ(report.days[1].readings, 235u);
    EXPECT_EQ(report.days[1].lowest, 200);
    EXPECT_EQ(report.days[1].highest, 230);
}

// From 12:05 on Sunday 22 November 2026 to 12:14 on Monday: the record's ends cut both weeks.
TEST(VoltageReadings, WeeksCutByTheRecordsEndsCountTheirOwnMeans) {
    const testing::LocalTimeZone london(testing::kLondon);
    const VoltageReport report = datedReport(steady(1450, 230), local(2026, 11, 22, 12, 5));
    ASSERT_EQ(report.weeks.size(), 2u);
    EXPECT_EQ(report.weeks[0].label, "2026-W47");
    EXPECT_EQ(report.weeks[0].monday, QDate(2026, 11, 16));
    // 12:05 to midnight is 715 minutes. The first five and, on Monday, the last five lie in tens
    // the record does not fill, so they give no mean.
    EXPECT_EQ(report.weeks[0].readings, 715u);
    EXPECT_EQ(report.weeks[0].means, 71u);  // 12:10 to 23:50
    EXPECT_EQ(report.weeks[1].label, "2026-W48");
    EXPECT_EQ(report.weeks[1].means, 73u);  // 00:00 to 12:00
    for (const Week& week : report.weeks) {
        // A week cut short by the record is marked partial but is still judged on the means it
        // has.
        EXPECT_TRUE(week.partial);
        EXPECT_EQ(week.meets, true);
    }
}

TEST(VoltageReadings, UndatedRecordsCountMeansFromTheFirstRecordAndWeeksByLength) {
    // Tens from record 0: [0, 10) and [10, 20) full, [20, 25) short.
    EXPECT_EQ(undatedReport(steady(25, 230), "eu").weeks.at(0).means, 2u);
    // A restart at 12 breaks [10, 20); a reading of 0 takes [0, 10) away.
    std::vector<double> volts = steady(25, 230);
    volts[4] = 0;
    // The tens stay counted from record 0 even after a restart. Were they counted anew from 12,
    // the records 12 to 21 would make a full mean and the result would be 1.
    EXPECT_EQ(undatedReport(volts, "eu", {12}).weeks.at(0).means, 0u);
    EXPECT_FALSE(undatedReport(volts, "eu", {12}).weeks.at(0).meets);  // no verdict

    // Seven full days are 10080 readings and fill week 1. The 20 left over give week 2 its two
    // means and make up day 8.
    const VoltageReport long_ = undatedReport(steady(7 * 1440 + 20, 230), "eu");
    ASSERT_EQ(long_.weeks.size(), 2u);
    EXPECT_EQ(long_.weeks[0].label, "Week 1");
    EXPECT_FALSE(long_.weeks[0].partial);
    EXPECT_EQ(long_.weeks[1].label, "Week 2");
    EXPECT_EQ(long_.weeks[1].means, 2u);
    EXPECT_TRUE(long_.weeks[1].partial);
    EXPECT_EQ(long_.days.size(), 8u);
    EXPECT_EQ(long_.days[7].label, "Day 8");
}

// 200 means of one week, `bad` of them at `badVolts`: the 95 % rule just met and just missed,
// and EN 50160's wider range, which every mean must keep.
TEST(VoltageReadings, TheWeeksRuleJustMetAndJustMissed) {
    const testing::LocalTimeZone london(testing::kLondon);
    struct Case {
        const char* what;
        std::size_t bad;
        double badVolts;
        std::string limits;
        std::size_t within;
        bool meets;
    };
    const std::vector<Case> cases{
        {"190 of 200 is 95 %: met", 10, 205, "eu", 190, true},
        {"189 of 200 is 94.5 %: missed", 11, 205, "eu", 189, false},
        {"one mean under 195.5 V fails EN 50160 however few", 1, 195, "eu", 199, false},
        {"the same mean is one of 200 for the UK's limits", 1, 195, "uk", 199, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> volts = steady(2000, 230);
        // The bad run starts at record 500 and is a multiple of ten long. As the record begins at
        // midnight, it fills whole tens, so `bad` means are at `badVolts` and none is a mixture.
        for (std::size_t k = 0; k < c.bad * 10; ++k) {
            volts[500 + k] = c.badVolts;
        }
        const VoltageReport report =
            datedReport(volts, local(2026, 11, 16, 0, 0), c.limits);  // a Monday
        ASSERT_EQ(report.weeks.size(), 1u);
        EXPECT_EQ(report.weeks[0].means, 200u);
        EXPECT_EQ(report.weeks[0].meansWithin, c.within);
        EXPECT_EQ(report.weeks[0].meets, c.meets);
    }
    // A reading of 0 takes its mean away: 199 means, all within.
    std::vector<double> volts = steady(2000, 230);
    // Record 1234 spoils only the mean of 1230 to 1239. That mean is left out, not counted as a
    // miss, so the share within stays at 199 of 199.
    volts[1234] = 0;
    const VoltageReport report = datedReport(volts, local(2026, 11, 16, 0, 0));
    EXPECT_EQ(report.weeks[0].means, 199u);
    EXPECT_EQ(verdictText(report.weeks[0]), "meets the limits");
}

TEST(VoltageReadings, PercentsAreCutNeverRoundedUpToTheRule) {
    // 18999 of 20000 is 94.995 %. Rounded, it would read 95.00 and look as if the 95 % rule were
    // met; cut to two decimals it reads 94.99.
    EXPECT_EQ(percentText(18999, 20000), "94.99");
    EXPECT_EQ(percentText(19, 20), "95.00");
    EXPECT_EQ(percentText(2, 3), "66.66");
    EXPECT_EQ(percentText(5, 5), "100.00");
}

TEST(VoltageLimits, ParsesNamesAndRangesAndRefusesTheRest) {
    std::string why;
    EXPECT_EQ(parseLimits("uk", why), ukLimits());
    EXPECT_EQ(parseLimits("eu", why), euLimits());
    const std::optional<Limits> own = parseLimits("216.2-253", why);
    ASSERT_TRUE(own);
    // Limits given as a range are named by their values with one decimal, so "253" comes back as
    // "253.0". They do not take on the wider range that each mean must keep.
    EXPECT_EQ(own->name, "216.2-253.0");
    EXPECT_EQ(own->low, 216.2);
    EXPECT_FALSE(own->everyMeanInWideRange);
    // Names are case-sensitive, the low limit must lie under the high one, and a number may not
    // have an exponent, a comma, spaces around it or a point without digits after it. 9999 is
    // accepted as a high limit above; 10000 is not.
    for (const char* wrong : {"240-220", "230-230", "UK", "230", "-5-10", "220-", "1e3-2000",
                              "220 - 240", "220.-240", "2,5-240", "200-10000"}) {
        SCOPED_TRACE(wrong);
        // Cleared on each pass, so that a reason left by the text before cannot stand in for one
        // this text failed to give.
        why.clear();
        EXPECT_FALSE(parseLimits(wrong, why));
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
}  // namespace tessaran::voltage
