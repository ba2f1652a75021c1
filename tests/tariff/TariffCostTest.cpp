#include <gtest/gtest.h>

#include "display/Fixtures.h"
#include "support/TimeZone.h"
#include "tariff/TariffCost.h"
#include "tariff/TariffFixtures.h"

namespace tessaran::tariff {
namespace {

using datafile::ClockTime;
using datafile::SampleRecord;
using testing::kLondon;
using testing::LocalTimeZone;

// 250 V, 4 A on channel 1 and 2 A on channel 2: 1 kWh and 0.5 kWh an hour, so 60 records are
// 1000 Wh and 500 Wh. A record whose index is in `restarts` begins a new session.
std::string steadyLoad(std::size_t records, std::vector<std::size_t> restarts = {}) {
    return testing::dataLine(records, [&](std::size_t k) {
        const bool restart = std::find(restarts.begin(), restarts.end(), k) != restarts.end();
        return SampleRecord{k == 0 || restart ? 1 : 0, 250, 400, 200};
    });
}

// An hour from 01:00 to 02:00, the one the clocks skip or repeat; no tax.
const char* const kSmallHours = R"({"name": "Small hours", "periods": [{"from": "2026-01-01",
    "rates": [{"name": "small", "from": "01:00", "to": "02:00", "per_kwh": 1000},
              {"name": "rest", "from": "02:00", "to": "01:00", "per_kwh": 2000}]}]})";

const char* const kWeekend = R"({"name": "Weekend", "periods": [{"from": "2026-01-01",
    "rates": [{"name": "weekday", "from": "00:00", "to": "00:00", "per_kwh": 2000,
               "days": ["Mon", "Tue", "Wed", "Thu", "Fri"]},
              {"name": "weekend", "from": "00:00", "to": "00:00", "per_kwh": 1000,
               "days": ["Sat", "Sun"]}]}]})";

const char* const kFlatWithCharge = R"({"name": "Flat", "periods": [{"from": "2026-01-01",
    "tax_percent": 20, "standing_charge_per_day": 6000,
    "rates": [{"name": "any", "from": "00:00", "to": "00:00", "per_kwh": 1000}]}]})";

struct ExpectedBand {
    std::string name;
    long long wh1, wh2;
};
struct ExpectedDay {
    QDate date;
    std::size_t count;
    long long cost1, cost2, standing;
    std::vector<ExpectedBand> bands;
};
struct Case {
    const char* what;
    const char* tariff;
    const char* fileName;  // its download moment dates the last session
    std::size_t records;
    std::vector<ExpectedDay> days;
    const char* slotFile = nullptr;  // the CSV the tariff's "slots" names
    const char* channel2 = nullptr;  // channel 2's own tariff
    std::size_t unpriced = 0;        // minutes no slot holds
};

// Night 10.00p and day 20.00p, no tax; the night by the zone's standard time all year.
const char* const kEconomy7OnGmt = R"({"name": "Economy 7", "periods": [{"from": "2026-01-01",
    "clock": "standard",
    "rates": [{"name": "night", "from": "00:30", "to": "07:30", "per_kwh": 1000},
              {"name": "day", "from": "07:30", "to": "00:30", "per_kwh": 2000}]}]})";

// Paid 5.00p a kWh for the first hour of the day; 5 % tax.
const char* const kPlunge = R"({"name": "Plunge", "periods": [{"from": "2026-01-01",
    "tax_percent": 5,
    "rates": [{"name": "plunge", "from": "00:00", "to": "01:00", "per_kwh": -500},
              {"name": "rest", "from": "01:00", "to": "00:00", "per_kwh": 2000}]}]})";

const char* const kChristmas = R"({"name": "Weekend", "periods": [{"from": "2026-01-01",
    "holidays": ["2026-12-25", "2027-01-01"],
    "rates": [{"name": "weekday", "from": "00:00", "to": "00:00", "per_kwh": 2000,
               "days": ["Mon", "Tue", "Wed", "Thu", "Fri"]},
              {"name": "weekend", "from": "00:00", "to": "00:00", "per_kwh": 1000,
               "days": ["Sat", "Sun", "Hol"]}]}]})";

// The first period of Night and day as slots of a CSV, 5 % tax.
const char* const kSlotted = R"({"name": "Slots", "periods": [{"from": "2026-01-01",
    "tax_percent": 5, "slots": "march.csv"}]})";
const char* const kNightAndDaySlots =
    "start,end,per_kwh\r\n"
    "2026-03-10T07:30:00Z,2026-03-11T00:30:00Z,2703\r\n"
    "2026-03-11T00:30:00Z,2026-03-11T07:30:00Z,1350\r\n";
// One slot, 23:00 to 00:30 GMT, with none after it.
const char* const kLastSlotAt0030 =
    "start,end,per_kwh\n"
    "2026-03-10T23:00Z,2026-03-11T00:30Z,2703\n";
const char* const kSlotsFrom23 =
    "start,end,per_kwh\n"
    "2026-03-10T23:00Z,2026-03-11T00:30Z,2703\n"
    "2026-03-11T01:30+01:00,2026-03-11T07:30Z,1350\n";

// 10.00p all day but the last minute, 23:59, at 100.00p; no tax.
const char* const kLastMinute = R"({"name": "Last minute", "periods": [{"from": "2026-01-01",
    "rates": [{"name": "day", "from": "00:00", "to": "23:59", "per_kwh": 1000},
              {"name": "last", "from": "23:59", "to": "00:00", "per_kwh": 10000}]}]})";

// Weekdays at 20.00p and weekends at 10.00p, by the zone's standard time all year.
const char* const kWeekendOnGmt = R"({"name": "Weekend on GMT", "periods": [{"from": "2026-01-01",
    "clock": "standard",
    "rates": [{"name": "weekday", "from": "00:00", "to": "00:00", "per_kwh": 2000,
               "days": ["Mon", "Tue", "Wed", "Thu", "Fri"]},
              {"name": "weekend", "from": "00:00", "to": "00:00", "per_kwh": 1000,
               "days": ["Sat", "Sun"]}]}]})";

// Costs worked out by hand; every amount in hundredths of a penny, tax included.
const std::vector<Case> kCases{
    // 22:00 to 02:00. 10 Mar: 2 h of day, 2000 Wh x 27.03 = 5406, + 5 % = 5676.3; 1000 Wh is
    // 2703 and 2838.15. 11 Mar: 30 minutes of day (500 Wh: 1351.5, so 1352) and 90 of night
    // (1500 Wh: 2025), 3377 + 5 % = 3545.85; channel 2 676 + 1013 = 1689, 1773.45.
    {"a band that wraps midnight",
     testing::kNightAndDay,
     "Tessaran 11Mar26 02-00-00.txt",
     240,
     {{QDate(2026, 3, 10), 120, 5676, 2838, 0, {{"night", 0, 0}, {"day", 2000, 1000}}},
      {QDate(2026, 3, 11), 120, 3546, 1773, 0, {{"night", 1500, 750}, {"day", 500, 250}}}}},
    // A whole day: the day band's two runs (00:00-00:30 and 07:30-24:00, 1020 minutes) are
    // one band: 17000 Wh x 27.03 = 45951; night 7000 Wh = 9450; 55401 + 5 % = 58171.05.
    {"a whole day with the wrapping band in two runs",
     testing::kNightAndDay,
     "Tessaran 12Mar26 00-00-00.txt",
     1440,
     {{QDate(2026, 3, 11), 1440, 58171, 29086, 0, {{"night", 7000, 3500}, {"day", 17000, 8500}}}}},
    // The price changes at midnight: 22 Oct at 27.03 (1000 Wh: 2838.15; 500 Wh: 1351.5 is
    // 1352, 1419.6), 23 Oct at 29.00 and 15.00: 1450 + 750 = 2200, 2310; 725 + 375, 1155.
    {"a period change at midnight",
     testing::kNightAndDay,
     "Tessaran 23Oct26 01-00-00.txt",
     120,
     {{QDate(2026, 10, 22), 60, 2838, 1420, 0, {{"night", 0, 0}, {"day", 1000, 500}}},
      {QDate(2026, 10, 23), 60, 2310, 1155, 0, {{"night", 500, 250}, {"day", 500, 250}}}}},
    // Clocks back on 25 Oct: a 25-hour day in which 01:00-02:00 comes twice, two hours of
    // "small" (2000 Wh at 10.00) and 23 of "rest" (23000 Wh at 20.00).
    {"a 25-hour day",
     kSmallHours,
     "Tessaran 26Oct26 00-00-00.txt",
     1500,
     {{QDate(2026, 10, 25),
       1500,
       48000,
       24000,
       0,
       {{"small", 2000, 1000}, {"rest", 23000, 11500}}}}},
    // Clocks forward on 29 Mar: a 23-hour day without 01:00-02:00, all of it "rest".
    {"a 23-hour day",
     kSmallHours,
     "Tessaran 30Mar26 00-00-00.txt",
     1380,
     {{QDate(2026, 3, 29), 1380, 46000, 23000, 0, {{"small", 0, 0}, {"rest", 23000, 11500}}}}},
    // Friday 23:00 to Saturday 01:00: an hour at each day's own rate, only its band listed.
    {"weekend rates",
     kWeekend,
     "Tessaran 14Mar26 01-00-00.txt",
     120,
     {{QDate(2026, 3, 13), 60, 2000, 1000, 0, {{"weekday", 1000, 500}}},
      {QDate(2026, 3, 14), 60, 1000, 500, 0, {{"weekend", 1000, 500}}}}},
    // Tax and the standing charge: 60.00p a day + 20 % = 7200 on each day with records, even
    // the two minutes of 1 Apr; 1000 Wh at 10.00 is 1000, 1200 with tax; 33 Wh is 33, 39.6, and 16
    // Wh 19.2.
    {"tax and a standing charge",
     kFlatWithCharge,
     "Tessaran 01Apr26 00-02-00.txt",
     62,
     {{QDate(2026, 3, 31), 60, 1200, 600, 7200, {{"any", 1000, 500}}},
      {QDate(2026, 4, 1), 2, 40, 19, 7200, {{"any", 33, 16}}}}},
    // A negative price pays: 1000 Wh at -5.00p is -500, -525 with tax; 500 Wh -250, -262.5,
    // rounded away from zero to -263.
    {"a negative price",
     kPlunge,
     "Tessaran 15Mar26 01-00-00.txt",
     60,
     {{QDate(2026, 3, 15), 60, -525, -263, 0, {{"plunge", 1000, 500}, {"rest", 0, 0}}}}},
    // On GMT in summer: 00:00-01:59 BST is 23:00-00:59 GMT, so 90 minutes of day (1500 Wh at
    // 20.00 = 3000) and 30 of night (500 Wh, 500); by the local clock it would be 30 and 90.
    {"the standard clock in summer",
     kEconomy7OnGmt,
     "Tessaran 15Jul26 02-00-00.txt",
     120,
     {{QDate(2026, 7, 15), 120, 3500, 1750, 0, {{"night", 500, 250}, {"day", 1500, 750}}}}},
    // Clocks forward on 29 Mar: the 23 local hours are 00:00-22:59 GMT, a whole night of 420
    // minutes (7000 Wh) and 960 of day (16000 Wh at 20.00 = 32000).
    {"the standard clock on the day the clocks go forward",
     kEconomy7OnGmt,
     "Tessaran 30Mar26 00-00-00.txt",
     1380,
     {{QDate(2026, 3, 29), 1380, 39000, 19500, 0, {{"night", 7000, 3500}, {"day", 16000, 8000}}}}},
    // Clocks back on 25 Oct: the 25 local hours are 23:00 GMT on the 24th to 23:59 GMT, one
    // night of 420 minutes and 1080 of day (18000 Wh, 36000).
    {"the standard clock on the day the clocks go back",
     kEconomy7OnGmt,
     "Tessaran 26Oct26 00-00-00.txt",
     1500,
     {{QDate(2026, 10, 25), 1500, 43000, 21500, 0, {{"night", 7000, 3500}, {"day", 18000, 9000}}}}},
    // Christmas Day, a Friday, priced like a weekend; the Thursday before at the weekday rate.
    {"a public holiday",
     kChristmas,
     "Tessaran 25Dec26 01-00-00.txt",
     120,
     {{QDate(2026, 12, 24), 60, 2000, 1000, 0, {{"weekday", 1000, 500}}},
      {QDate(2026, 12, 25), 60, 1000, 500, 0, {{"weekend", 1000, 500}}}}},
    // The hours of the first case priced by slots at the same prices cost the same to the
    // hundredth, the slots' energy shown as one band.
    {"slots against the same prices as rates",
     kSlotted,
     "Tessaran 11Mar26 02-00-00.txt",
     240,
     {{QDate(2026, 3, 10), 120, 5676, 2838, 0, {{"slots", 2000, 1000}}},
      {QDate(2026, 3, 11), 120, 3546, 1773, 0, {{"slots", 2000, 1000}}}},
     kNightAndDaySlots},
    // No slot holds 22:00-22:59: an hour of energy shown, not priced. The second slot starts
    // at 01:30+01:00, which is 00:30 GMT, so 11 Mar is priced whole. 10 Mar: 1000 Wh at 27.03
    // is 2703, 2838.15; 500 Wh 1351.5 (1352), 1419.6; 11 Mar as before.
    {"minutes that no slot holds",
     kSlotted,
     "Tessaran 11Mar26 02-00-00.txt",
     240,
     {{QDate(2026, 3, 10), 120, 2838, 1420, 0, {{"slots", 1000, 500}, {"not priced", 1000, 500}}},
      {QDate(2026, 3, 11), 120, 3546, 1773, 0, {{"slots", 2000, 1000}}}},
     kSlotsFrom23,
     nullptr,
     60},
    // The only slot ends at 00:30 and none follows: 00:30 is not in it. 10 Mar as in the case
    // before; 11 Mar 30 minutes in the slot, 500 Wh at 27.03 is 1351.5 (1352), 1419.6; 250 Wh
    // 675.75 (676), 709.8; 90 minutes not priced.
    {"a minute at the end of the last slot",
     kSlotted,
     "Tessaran 11Mar26 02-00-00.txt",
     240,
     {{QDate(2026, 3, 10), 120, 2838, 1420, 0, {{"slots", 1000, 500}, {"not priced", 1000, 500}}},
      {QDate(2026, 3, 11), 120, 1420, 710, 0, {{"slots", 500, 250}, {"not priced", 1500, 750}}}},
     kLastSlotAt0030,
     nullptr,
     150},
    // 23:00 to 00:59: on 10 Mar 59 minutes of day (59000 Wmin is 983 Wh, 29500 is 491) at
    // 10.00p, and the minute of 23:59 (16 Wh and 8 Wh) at 100.00p: 983 + 160, 491 + 80.
    {"a rate that starts at 23:59",
     kLastMinute,
     "Tessaran 11Mar26 01-00-00.txt",
     120,
     {{QDate(2026, 3, 10), 60, 1143, 571, 0, {{"day", 983, 491}, {"last", 16, 8}}},
      {QDate(2026, 3, 11), 60, 1000, 500, 0, {{"day", 1000, 500}, {"last", 0, 0}}}}},
    // Monday 20 July 00:00-01:59 BST is Sunday 23:00 to Monday 00:59 GMT: an hour at the
    // weekend rate (1000 Wh at 10.00p) and an hour at the weekday rate (at 20.00p), both on
    // the local Monday, whose own kind has no weekend rate.
    {"the standard clock across its midnight in summer",
     kWeekendOnGmt,
     "Tessaran 20Jul26 02-00-00.txt",
     120,
     {{QDate(2026, 7, 20), 120, 3000, 1500, 0, {{"weekday", 1000, 500}, {"weekend", 1000, 500}}}}},
    // Channel 2 on Flat's meter (10.00p + 20 %, 60.00p a day): channel 1 as in the first case,
    // channel 2's 1000 Wh and 1000 Wh 1200 each, and both meters' standing charges (0 + 7200).
    {"a channel's own tariff",
     testing::kNightAndDay,
     "Tessaran 11Mar26 02-00-00.txt",
     240,
     {{QDate(2026, 3, 10),
       120,
       5676,
       1200,
       7200,
       {{"night", 0, 0}, {"day", 2000, 0}, {"any (C2)", 0, 1000}}},
      {QDate(2026, 3, 11),
       120,
       3546,
       1200,
       7200,
       {{"night", 1500, 0}, {"day", 500, 0}, {"any (C2)", 0, 1000}}}},
     nullptr,
     kFlatWithCharge},
};

TEST(TariffCost, CostsWorkedOutByHand) {
    const LocalTimeZone zone(kLondon);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Tariff tariff = parseTariff(c.tariff, [&](const QString& name) {
            EXPECT_EQ(name, "march.csv");
            return QByteArray(c.slotFile);
        });
        const datafile::Records records(steadyLoad(c.records));
        const ClockTime clock = ClockTime::of(c.fileName, records);
        TariffCost cost = costUnder(tariff, records, clock, 750);
        if (c.channel2) {
            const Tariff second = parseTariff(c.channel2);
            cost = withChannel2(cost, costUnder(second, records, clock, 750));
            EXPECT_EQ(cost.name, tariff.name + " + " + second.name + " (C2)");
        } else {
            EXPECT_EQ(cost.name, tariff.name);
        }
        EXPECT_EQ(cost.undatedMinutes, 0u);
        EXPECT_EQ(cost.unpricedMinutes, c.unpriced);
        ASSERT_EQ(cost.days.size(), c.days.size());
        std::array<long long, 2> sum{};
        long long standing = 0;
        for (std::size_t d = 0; d < c.days.size(); ++d) {
            const DayCost& day = cost.days[d];
            const ExpectedDay& e = c.days[d];
            EXPECT_EQ(day.date, e.date);
            EXPECT_EQ(day.count, e.count);
            EXPECT_EQ(day.cost[0], e.cost1) << e.date.toString().toStdString();
            EXPECT_EQ(day.cost[1], e.cost2) << e.date.toString().toStdString();
            EXPECT_EQ(day.standingCharge, e.standing);
            ASSERT_EQ(day.bands.size(), e.bands.size());
            for (std::size_t b = 0; b < e.bands.size(); ++b) {
                EXPECT_EQ(day.bands[b].name, e.bands[b].name);
                EXPECT_EQ(day.bands[b].wattHours[0], e.bands[b].wh1) << e.bands[b].name;
                EXPECT_EQ(day.bands[b].wattHours[1], e.bands[b].wh2) << e.bands[b].name;
            }
            sum[0] += e.cost1, sum[1] += e.cost2, standing += e.standing;
        }
        EXPECT_EQ(cost.cost, sum);
        EXPECT_EQ(cost.standingCharge, standing);
        EXPECT_EQ(cost.total(), sum[0] + sum[1] + standing);
    }
}

TEST(TariffCost, BandsCarryTheirOwnTaxedCost) {
    const LocalTimeZone zone(kLondon);
    const datafile::Records records(steadyLoad(120));
    const TariffCost cost = costUnder(parseTariff(testing::kNightAndDay), records,
                                      ClockTime::of("Tessaran 11Mar26 01-00-00.txt", records), 750);
    // 11 Mar 00:00-01:00: day 500 Wh is 1352, + 5 % = 1419.6; night 500 Wh is 675, 708.75.
    // The day's channel is taxed once on 2027: 2128.35, a hundredth below the bands' 2129.
    const DayCost& day = cost.days.back();
    EXPECT_EQ(day.bands[0].cost[0], 709);
    EXPECT_EQ(day.bands[1].cost[0], 1420);
    EXPECT_EQ(day.cost[0], 2128);

    // A day priced by slots carries each slot's taxed cost in its one band: 11 Mar 00:00-00:30
    // 500 Wh at 27.03 is 1352, + 5 % = 1419.6; 00:30-02:00 1500 Wh at 13.50 is 2025, 2126.25.
    const Tariff slotted =
        parseTariff(kSlotted, [](const QString&) { return QByteArray(kNightAndDaySlots); });
    const datafile::Records night(steadyLoad(240));
    const TariffCost bySlots =
        costUnder(slotted, night, ClockTime::of("Tessaran 11Mar26 02-00-00.txt", night), 750);
    EXPECT_EQ(bySlots.days.back().bands[0].cost[0], 1420 + 2126);
}

TEST(TariffCost, UndatedMinutesArePricedApartAtTheLoggersPrice) {
    const LocalTimeZone zone(kLondon);
    const Tariff tariff = parseTariff(kFlatWithCharge);
    // A restart at record 90: the first 90 minutes have no clock time (1500 Wh and 750 Wh at
    // the logger's 7.50p: 1125 and 562 by the main window's rule), the last 60 are 31 Mar.
    const datafile::Records records(steadyLoad(150, {90}));
    const TariffCost dated =
        costUnder(tariff, records, ClockTime::of("Tessaran 01Apr26 00-00-00.txt", records), 750);
    EXPECT_EQ(dated.undatedMinutes, 90u);
    EXPECT_EQ(dated.undatedWattHours, (std::array<long long, 2>{1500, 750}));
    EXPECT_EQ(dated.undatedCost, (std::array<long long, 2>{1125, 562}));
    ASSERT_EQ(dated.days.size(), 1u);
    EXPECT_EQ(dated.cost, (std::array<long long, 2>{1125 + 1200, 562 + 600}));
    EXPECT_EQ(dated.standingCharge, 7200);

    // Records of two downloads, at 9.00p and at 13.50p from record 60 on: each undated minute
    // at its own record's price, 1000 Wh at 9.00p and 500 Wh at 13.50p (900 + 675), 500 Wh
    // and 250 Wh (450 + 337).
    const TariffCost twoPrices =
        costUnder(tariff, records, ClockTime::of("Tessaran 01Apr26 00-00-00.txt", records),
                  energy::PriceRuns{{0, 900}, {60, 1350}});
    EXPECT_EQ(twoPrices.undatedWattHours, (std::array<long long, 2>{1500, 750}));
    EXPECT_EQ(twoPrices.undatedCost, (std::array<long long, 2>{900 + 675, 450 + 337}));
    EXPECT_EQ(twoPrices.days[0].cost, dated.days[0].cost);

    // A file without a download name: every minute undated, no day and no standing charge.
    const TariffCost undated = costUnder(tariff, records, ClockTime::of("load.txt", records), 750);
    EXPECT_EQ(undated.undatedMinutes, 150u);
    EXPECT_TRUE(undated.days.empty());
    EXPECT_EQ(undated.cost, (std::array<long long, 2>{1875, 937}));
    EXPECT_EQ(undated.standingCharge, 0);
}

TEST(TariffCost, ADayMetByTwoDatedRunsIsOneDayWithOneStandingCharge) {
    const LocalTimeZone zone(kLondon);
    // A stretch: an hour from 10:00 on 10 March, half an hour never dated, an hour from 20:00.
    const qint64 ten = QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
    const qint64 eight = QDateTime(QDate(2026, 3, 10), QTime(20, 0)).toMSecsSinceEpoch();
    const datafile::Records records(steadyLoad(150));
    const ClockTime clock = ClockTime::ofRuns(150, {{0, 60, ten}, {90, 60, eight}});
    const TariffCost cost = costUnder(parseTariff(kFlatWithCharge), records, clock, 750);
    // 2000 Wh and 1000 Wh at 10.00 + 20 %; the 30 undated minutes at 7.50p: 375 and 187.
    ASSERT_EQ(cost.days.size(), 1u);
    EXPECT_EQ(cost.days[0].count, 120u);
    EXPECT_EQ(cost.days[0].cost, (std::array<long long, 2>{2400, 1200}));
    EXPECT_EQ(cost.undatedMinutes, 30u);
    EXPECT_EQ(cost.cost, (std::array<long long, 2>{2400 + 375, 1200 + 187}));
    EXPECT_EQ(cost.standingCharge, 7200);
}

TEST(TariffCost, ComparisonNamesTheCheapestAndWhatWasPriced) {
    const std::string pound = "\xA3";
    EXPECT_EQ(comparisonText({{"Night and day", 123456}, {"Flat", 140000}}, pound, {4, 0}),
              "Night and day would have cost \xA3"
              "12.34:56, Flat \xA3"
              "14.00:00: Night and day "
              "is \xA3"
              "1.65:44 cheaper over these 4 days");
    EXPECT_EQ(comparisonText({{"A", 900}, {"B", 500}, {"C", 700}}, "$", {1, 0}),
              "A would have cost $0.09:00, B $0.05:00, C $0.07:00: B is $0.02:00 cheaper than C "
              "over this day");
    EXPECT_EQ(comparisonText({{"A", 500}, {"B", 500}}, "", {2, 0}),
              "A would have cost 0.05:00, B 0.05:00: A and B cost the same over these 2 days");
    EXPECT_EQ(comparisonText({{"A", 500}}, "", {2, 0}), "");
    // Some minutes without clock time: the days priced, and those minutes apart.
    EXPECT_EQ(comparisonText({{"A", 500}, {"B", 600}}, "", {2, 4000}),
              "A would have cost 0.05:00, B 0.06:00: A is 0.01:00 cheaper over these 2 days, "
              "and 4,000 minutes without clock time, at the logger's price in both");
    EXPECT_TRUE(comparisonText({{"A", 5}, {"B", 6}, {"C", 7}}, "", {1, 1})
                    .ends_with("over this day, and 1 minute without clock time, at the logger's "
                               "price in each"));
    // Nothing priced: no tariff could tell one minute from another.
    EXPECT_EQ(comparisonText({{"Flat", 500}, {"Economy 7", 500}}, "", {0, 4320}), kNothingPriced);
    EXPECT_TRUE(comparisonText({{"Agile", 5, 1500}, {"B", 6}}, "", {1, 0})
                    .ends_with("over this day; 1,500 minutes under Agile are not priced: no slot "
                               "holds them"));
    EXPECT_EQ(countText(1234567), "1,234,567");
    EXPECT_EQ(countText(999), "999");
}

}  // namespace
}  // namespace tessaran::tariff
